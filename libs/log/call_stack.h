#pragma once
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/crash_handler.h"
#include "platform/stack_walk.h"

namespace orvan {

// The symbol state of one dump: where the walk starts and how functions and
// types are named.
class SymbolHandler {
 public:
  using Symbolizer = std::function<bool(const void* address, platform::SymbolInfo& info)>;

  SymbolHandler();

  // The walk starts at the thread's place in the crash report; none (or a
  // report without one) walks from the caller of CallStack.
  void set_context(const platform::CrashReport* report) { context_ = report; }
  const platform::CrashReport* context() const { return context_; }

  // Full type names and their short forms used in the frame lines.
  const std::map<std::string, std::string>& type_aliases() const { return type_aliases_; }
  // `text` with every full type name replaced by its short form.
  std::string shorten_types(std::string_view text) const;

  // The symbol look-up of the walk (the platform's by default).
  void set_symbolizer(Symbolizer symbolizer) { symbolizer_ = std::move(symbolizer); }
  const Symbolizer& symbolizer() const { return symbolizer_; }

 private:
  const platform::CrashReport* context_ = nullptr;
  std::map<std::string, std::string> type_aliases_;
  Symbolizer symbolizer_;
};

// Writes the calling thread's call stack to `stream`: "CallStack:" and one
// line per frame ("name(parameter types);", or the address when the name is
// unknown). The names are looked up by a worker thread; when it takes longer
// than `timeout_ms`, its further output is dropped and a timeout line ends
// the text. The text goes straight onto the stream, outside any log entry.
std::ostream& CallStack(SymbolHandler& handler, std::ostream& stream, int timeout_ms = 5000);

// Writes the call stack of the crash into the main log, then the dump. This
// platform has no minidump writer, so no file is written and the answer is
// false; the call stack is in the log all the same.
bool write_minidump(const char* path, const platform::CrashReport* report);

// The dump's file name for a program path: its name without folder and
// extension followed by ".dmp", or "minidump.dmp" when there is no name.
std::string minidump_name(std::string_view module_path);

// write_minidump with the name of this program's dump.
bool minidump_for_crash(const platform::CrashReport* report);

}  // namespace orvan
