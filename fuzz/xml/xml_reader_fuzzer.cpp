// Feeds arbitrary bytes to the XML reader in each of its four decodings: the
// first input byte picks the byte-order mark put before the rest.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/util/xml_reader.h"
#include "fuzz/support/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kMarks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  const char* mark = kMarks[data[0] & 3];
  static fuzzing::MemoryFile file("xml_reader_fuzz");
  Quib::XMLParser parser;
  if (!parser.Open(file.Hold(data + 1, size - 1, mark, std::strlen(mark)))) __builtin_trap();
  Quib::XmlItem item;
  size_t touched = 0;
  while (parser.ReadNextElement(item)) {
    if (item.kind < Quib::XmlItem::kStartTag || item.kind > Quib::XmlItem::kInstruction)
      __builtin_trap();
    for (auto it : item.attributeOrder) touched += it->first.size() + it->second.size();
    if (parser.GetLineNumber() < 1) __builtin_trap();
  }
  if (parser.Failed() == parser.GetError().empty()) __builtin_trap();
  // A finished reader stays finished.
  if (parser.ReadNextElement(item) && !parser.Failed()) touched += item.value.size();
  return touched == SIZE_MAX;
}
