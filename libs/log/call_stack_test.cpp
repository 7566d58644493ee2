/*
 * Runs CallStack on real stacks and compares the text it leaves in a string stream. Replacing the
 * symbolizer lets the tests force unknown names, long type names and a look-up that hangs, none of
 * which depend on the program's own symbols. The remaining tests cover a walk that starts from a
 * crash report and the naming of dump files.
 */
#include "libs/log/call_stack.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace orvan {
namespace {

// Kept out of line so that it has a frame and a name of its own to look for.
[[gnu::noinline]] std::string stack_from_named_function(SymbolHandler& handler) {
  std::ostringstream out;
  CallStack(handler, out);
  asm volatile("" ::: "memory");
  return out.str();
}

TEST(CallStack, HeaderAndNamedFrames) {
  SymbolHandler handler;
  const std::string text = stack_from_named_function(handler);
  // The heading is 13 characters: one newline, the ten of "CallStack:" and two more newlines.
  EXPECT_EQ(text.substr(0, 13), "\nCallStack:\n\n");
  EXPECT_NE(text.find("stack_from_named_function(orvan::SymbolHandler&);\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("CallStack_HeaderAndNamedFrames_Test::TestBody();\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("CallStack(orvan::SymbolHandler&"), std::string::npos)
      << "starts at its caller";
}

TEST(CallStack, UnknownSymbolsShowTheAddressAndTypesAreShortened) {
  SymbolHandler handler;
  handler.set_symbolizer([](const void*, platform::SymbolInfo& info) {
    static int calls = 0;
    // Every second look-up fails, so a stack of two or more frames shows both kinds of line.
    if (calls++ % 2) return false;
    info.name =
        "orvan::f(orvan::math::Vector3<float> const&, std::__cxx11::basic_string<char, "
        "std::char_traits<char>, std::allocator<char> >)";
    return true;
  });
  std::ostringstream out;
  CallStack(handler, out);
  const std::string text = out.str();
  EXPECT_NE(text.find("\norvan::f(Vector3F const&, string);\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n0x"), std::string::npos) << text;
  EXPECT_NE(text.find("();\n"), std::string::npos) << text;
}

TEST(CallStack, HangingLookUpEndsWithTheTimeoutLine) {
  struct Gate {
    std::mutex lock;
    std::condition_variable open_signal;
    bool open = false;
  };
  // Shared ownership is needed because the detached worker may still be using the gate after this
  // test has returned.
  auto gate = std::make_shared<Gate>();
  SymbolHandler handler;
  handler.set_symbolizer([gate](const void*, platform::SymbolInfo& info) {
    std::unique_lock<std::mutex> lock(gate->lock);
    gate->open_signal.wait(lock, [&] { return gate->open; });
    info.name = "late()";
    return true;
  });
  std::ostringstream out;
  CallStack(handler, out, 20);
  {
    std::lock_guard<std::mutex> lock(gate->lock);
    // Opened only after CallStack has returned, so the look-up cannot beat the timeout. It must be
    // opened, or the worker would wait forever.
    gate->open = true;
  }
  gate->open_signal.notify_all();
  // The late name is missing because the abandoned walk drops it. Two of the three newlines in a
  // row belong to the heading and the third to the timeout text.
  EXPECT_EQ(out.str(), "\nCallStack:\n\n\nCallStack - log timeout error ( 20 ms )\n");
}

TEST(CallStack, ContextStartsAtTheStoppedInstruction) {
  // The report names a frame of the current stack; the walk starts there.
  void* frames[8];
  const int count = platform::CaptureStack(frames, 8);
  ASSERT_GE(count, 2);
  platform::CrashReport report;
  // The report has no captured frames, so CallStack searches its own capture for this address. If
  // it were not found, the walk would start at TestBody and the check below would fail.
  report.instruction = frames[1];  // this test's caller
  SymbolHandler handler;
  handler.set_context(&report);
  std::ostringstream out;
  CallStack(handler, out);
  EXPECT_EQ(out.str().find("TestBody"), std::string::npos) << out.str();
}

TEST(Minidump, NamesAndResult) {
  EXPECT_EQ(minidump_name("install/games/velmora"), "velmora.dmp");
  EXPECT_EQ(minidump_name("C:\\Games\\Velmora.exe"), "Velmora.dmp");
  EXPECT_EQ(minidump_name(""), "minidump.dmp");
  // A path ending in a separator has no name part, so it gets the same default as an empty path.
  EXPECT_EQ(minidump_name("/folder/"), "minidump.dmp");
}

}  // namespace
}  // namespace orvan
