#pragma once
// Helpers of the tests that write XML files: a fresh work folder per test, a
// well-formedness check by an independent parser (expat), and a log sink that
// keeps the entries, as prefixed lines, written while it is installed.

#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "libs/core/log_channel.h"
#include "libs/io/io_test_support.h"

namespace orvan::test_support {

using testing_support::read_bytes;
using testing_support::write_bytes;

// A fresh temporary folder for each test, removed afterwards.
class WorkFolderTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return temp_ / name; }

  testing_support::TempFolder temp_;
  const std::filesystem::path folder_{temp_.Path()};
};

// Empty when the bytes are well-formed XML, else expat's message and line.
// The files name "windows-1251", which expat does not know: any single-byte
// table does for checking the structure.
// With `reader_entities`, the reader's own entities beyond XML's five
// ("&cr;" for a line feed in element text, "&nbsp;") count as declared.
inline std::string xml_well_formed_error(const std::string& bytes, bool reader_entities = false) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (reader_entities) {
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_ALWAYS);
    XML_UseForeignDTD(parser, XML_TRUE);
    XML_SetExternalEntityRefHandler(
        parser,
        [](XML_Parser outer, const XML_Char* context, const XML_Char*, const XML_Char*,
           const XML_Char*) -> int {
          static const char declarations[] = "<!ENTITY cr \"&#10;\"><!ENTITY nbsp \"&#160;\">";
          XML_Parser inner = XML_ExternalEntityParserCreate(outer, context, nullptr);
          if (!inner) return XML_STATUS_ERROR;
          const int status = XML_Parse(inner, declarations, sizeof declarations - 1, XML_TRUE);
          XML_ParserFree(inner);
          return status == XML_STATUS_OK ? XML_STATUS_OK : XML_STATUS_ERROR;
        });
  }
  XML_SetUnknownEncodingHandler(
      parser,
      [](void*, const XML_Char*, XML_Encoding* info) -> int {
        for (int i = 0; i < 256; ++i) info->map[i] = i;
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
      },
      nullptr);
  std::string error;
  if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK) {
    std::ostringstream text;
    text << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
         << XML_GetCurrentLineNumber(parser);
    error = text.str();
  }
  XML_ParserFree(parser);
  return error;
}

inline std::string file_well_formed_error(const std::string& path, bool reader_entities = false) {
  return xml_well_formed_error(read_bytes(path), reader_entities);
}

// Keeps every entry: "[channel] " (when named), the level prefix, the text.
class CapturingLogSink : public LogSink {
 public:
  CapturingLogSink() { previous_ = set_log_sink(this); }
  ~CapturingLogSink() override { set_log_sink(previous_); }
  CapturingLogSink(const CapturingLogSink&) = delete;
  CapturingLogSink& operator=(const CapturingLogSink&) = delete;

  LogEntry open_entry(const LogChannel& channel, int) override {
    auto* entry = new Entry(this, channel);
    return LogEntry(&entry->text, RefHandle<LogEntryGuard>(entry));
  }

  std::vector<std::string> entries;

  bool contains(const std::string& part) const {
    for (const std::string& entry : entries)
      if (entry.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  struct Entry : LogEntryGuard {
    Entry(CapturingLogSink* sink, const LogChannel& channel) : sink(sink) {
      if (channel.name() && *channel.name()) prefix = std::string("[") + channel.name() + "] ";
      if (channel.level() == log_error) prefix += "error: ";
      if (channel.level() == log_warning) prefix += "warning: ";
    }
    ~Entry() override { sink->entries.push_back(prefix + text.str()); }
    CapturingLogSink* sink;
    std::string prefix;
    std::ostringstream text;
  };

  LogSink* previous_ = nullptr;
};

}  // namespace orvan::test_support
