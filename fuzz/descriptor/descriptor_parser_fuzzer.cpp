// Feeds arbitrary bytes to the descriptor parser as a file held in memory
// (the bytes may begin with either UTF-16 mark). Every command may define a name, and every
// parameter goes through each getter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/util/descriptor_parser.h"
#include "framework/util/string_utils.h"
#include "fuzz/support/memory_file.h"

namespace {

class FuzzParser : public Quib::DescParserW {
 public:
  ~FuzzParser() override {
    // The map holds plain pointers that this class allocates, so they are freed here.
    for (auto& [name, element] : defineMap) delete element;
  }

  bool ExecuteCommand(Quib::ListDataElement& command) override {
    auto& params = command.elements;
    ElementToText(&command);
    // A definition has three elements: the command word, the name and the value. The name must not
    // be a list, because the cast below is unchecked.
    if (params.size() == 3 && !params[1]->isList) {
      std::wstring name = Quib::ToUpperW(static_cast<Quib::SingleDataElementW*>(params[1])->text);
      Quib::DataElement* value = nullptr;
      if (params[2]->isList) {
        auto* list = new Quib::ListDataElement();
        // Until the list is stored in the map nothing else owns it, so a failed resolve has to
        // delete it here.
        if (!ResolveList(static_cast<Quib::ListDataElement*>(params[2]), list)) {
          delete list;
          return false;
        }
        value = list;
      } else {
        // The map needs an element of its own, since it deletes its values while the original
        // stays among the command's elements.
        value = params[2]->Clone();
      }
      // For a new name the lookup inserts a null pointer, which delete ignores; for a repeated
      // name this frees the old value before it is replaced.
      delete defineMap[name];
      defineMap[name] = value;
    }
    for (size_t i = 1; i < params.size(); ++i) {
      std::wstring s;
      std::vector<std::wstring> strings;
      std::vector<int> ints;
      std::vector<double> doubles;
      Quib::ListDataElement list;
      GetStringValue(params[i], s);
      GetStringValues(params[i], strings);
      GetIntValues(params[i], ints);
      GetDoubleValues(params[i], doubles);
      if (GetListValue(params[i], list)) ElementToText(&list);
      Unquote(s);
    }
    // A command of exactly two elements reports failure, so the parser's error path runs too.
    return params.size() != 2;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::MemoryFile file("descriptor_fuzz");
  FuzzParser parser;
  parser.LoadDescriptor(file.Hold(data, size));
  // Whether or not the load succeeded, the parser must have cleared its line number and its
  // pending command.
  if (parser.currentLine != 0 || !parser.currentCommand.empty()) __builtin_trap();
  return 0;
}
