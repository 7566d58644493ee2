#include "libs/log/call_stack.h"

#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "libs/log/main_log.h"
#include "platform/crash_handler.h"
#include "platform/user_folders.h"

namespace orvan {
namespace {

constexpr int max_frames = 512;

// Shared by the caller and the worker; the worker may outlive the call when
// it is abandoned.
struct Walk {
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
  bool abandoned = false;
  std::ostream* stream = nullptr;
  std::vector<void*> frames;
  bool first_exact = false;  // frame 0 is the stopped instruction, not a return address
  SymbolHandler::Symbolizer symbolizer;
  std::map<std::string, std::string> aliases;
};

std::string shorten(const std::map<std::string, std::string>& aliases, std::string text) {
  for (const auto& [full, brief] : aliases) {
    for (std::size_t at = text.find(full); at != std::string::npos;
         at = text.find(full, at + brief.size()))
      text.replace(at, full.size(), brief);
  }
  return text;
}

// Writes one piece of the text unless the caller gave up on the walk.
bool emit(Walk& walk, const std::string& text) {
  std::lock_guard<std::mutex> guard(walk.lock);
  if (walk.abandoned) return false;
  *walk.stream << text << std::flush;
  return true;
}

std::string frame_line(Walk& walk, std::size_t index) {
  const void* address = walk.frames[index];
  // Return addresses point after the call; look up the call itself.
  const bool exact = index == 0 && walk.first_exact;
  const void* lookup = exact ? address : static_cast<const char*>(address) - 1;
  platform::SymbolInfo info;
  bool named = false;
  try {
    named = walk.symbolizer && walk.symbolizer(lookup, info) && !info.name.empty();
  } catch (...) {
  }
  std::string line;
  if (named) {
    const platform::FunctionName split = platform::SplitFunctionName(info.name);
    line = split.name + "(" + shorten(walk.aliases, split.parameters) + ");\n";
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIXPTR, reinterpret_cast<std::uintptr_t>(address));
    line = std::string(text) + "();\n";
  }
  return line;
}

// Names the frames after the heading the caller wrote.
void run_walk(const std::shared_ptr<Walk>& walk) {
  {
    for (std::size_t i = 0; i < walk->frames.size(); ++i) {
      if (!walk->frames[i]) continue;
      if (!emit(*walk, frame_line(*walk, i))) break;
    }
    std::lock_guard<std::mutex> guard(walk->lock);
    if (!walk->abandoned) {
      *walk->stream << '\n';
      if (walk->stream->rdbuf() && walk->stream->rdbuf()->pubsync() == -1)
        walk->stream->setstate(std::ios_base::badbit);
    }
  }
  std::lock_guard<std::mutex> guard(walk->lock);
  walk->done = true;
  walk->done_signal.notify_all();
}

}  // namespace

SymbolHandler::SymbolHandler()
    : type_aliases_{
          {"_STL::basic_string<char,_STL::char_traits<char>,_STL::allocator<char> >", "string"},
          // The same string type as this platform's demangler spells it.
          {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "string"},
          {"orvan::math::Vector3<float>", "Vector3F"},
          {"orvan::math::Vector3<int>", "Vector3I"},
          {"orvan::math::Point3<float>", "Point3F"},
          {"orvan::math::Point3<int>", "Point3I"},
      },
      symbolizer_(platform::LookUpSymbol) {}

std::string SymbolHandler::shorten_types(std::string_view text) const {
  return shorten(type_aliases_, std::string(text));
}

std::ostream& CallStack(SymbolHandler& handler, std::ostream& stream, int timeout_ms) {
  auto walk = std::make_shared<Walk>();
  walk->stream = &stream;
  walk->symbolizer = handler.symbolizer();
  walk->aliases = handler.type_aliases();

  // The stack is taken here, on the thread being described; the worker only
  // names the frames.
  void* frames[max_frames + 1];
  const int count = platform::CaptureStack(frames, max_frames + 1);
  int first = count > 0 ? 1 : 0;  // this function's own frame
  const platform::CrashReport* report = handler.context();
  if (report && report->capture && report->capture->frame_count > 0) {
    // A crash filter runs on a stack of its own: the crashed thread's frames
    // are the ones taken when it stopped.
    const platform::CrashCapture& capture = *report->capture;
    walk->first_exact = report->instruction && capture.frames[0] == report->instruction;
    for (int i = 0; i < capture.frame_count && i < max_frames; ++i)
      walk->frames.push_back(capture.frames[i]);
  } else if (report && report->instruction) {
    for (int i = 0; i < count; ++i) {
      if (frames[i] == report->instruction) {
        first = i;
        walk->first_exact = true;
        break;
      }
    }
  }
  if (walk->frames.empty()) {
    for (int i = first; i < count && static_cast<int>(walk->frames.size()) < max_frames; ++i)
      walk->frames.push_back(frames[i]);
  }

  // The heading is written here, so that a report whose worker is late to
  // start on a busy machine still has it before the timeout line.
  emit(*walk, "\nCallStack:\n\n");
  bool started = false;
  try {
    platform::StartThread(run_walk, walk).detach();
    started = true;
  } catch (...) {
  }
  if (!started) {
    run_walk(walk);
    return stream;
  }
  std::unique_lock<std::mutex> lock(walk->lock);
  if (!walk->done_signal.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                  [&] { return walk->done; })) {
    // The worker cannot be stopped by force here; it is cut off from the
    // stream instead and ends on its own.
    walk->abandoned = true;
    stream << '\n'
           << std::flush << "CallStack - log timeout error ( " << timeout_ms << " ms )" << '\n'
           << std::flush;
  }
  return stream;
}

bool write_minidump(const char* path, const platform::CrashReport* report) {
  (void)path;
  SymbolHandler handler;
  handler.set_context(report);
  if (LogStream* log = main_log_stream()) CallStack(handler, *log);
  return false;
}

std::string minidump_name(std::string_view module_path) {
  const std::string name = program_base_name(module_path);
  return (name.empty() ? std::string("minidump") : name) + ".dmp";
}

bool minidump_for_crash(const platform::CrashReport* report) {
  const std::string path = minidump_name(platform::ProgramPath());
  return write_minidump(path.c_str(), report);
}

}  // namespace orvan
