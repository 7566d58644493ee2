/*
 * Exercises symbol naming from text to live addresses: splitting demangled names, demangling,
 * looking up functions of this program and of a shared library, and capturing the current stack.
 * The last test feeds LookUpElfSymbol cut and altered copies of the running program's own file.
 * Lookups of local functions read that file's symbol table, so the test program must keep its
 * symbols.
 */
#include "platform/stack_walk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Internal linkage keeps this out of the dynamic symbols, so its name can come only from the full
// symbol table. noinline and the empty asm keep it a real function with an address of its own.
[[gnu::noinline]] int local_function_for_lookup(int x) {
  asm volatile("" ::: "memory");
  return x + 1;
}

TEST(StackWalk, SplitFunctionName) {
  struct Case {
    const char* text;
    const char* name;
    const char* parameters;
  };
  // In "orvan::A::operator()(int) const &" the last ')' closes "(int)" and only qualifiers follow;
  // walking back, the depth returns to 0 at the '(' before "int", so the name keeps its own "()".
  // Text with no matching '(' comes back whole, and so does "()", whose name would be empty.
  const Case cases[] = {
      {"orvan::f(int, char*)", "orvan::f", "int, char*"},
      {"orvan::A::get() const", "orvan::A::get", ""},
      {"orvan::A::operator()(int) const &", "orvan::A::operator()", "int"},
      {"void g<int>(std::vector<int, std::allocator<int> > const&)", "void g<int>",
       "std::vector<int, std::allocator<int> > const&"},
      {"h(void (*)(int))", "h", "void (*)(int)"},
      {"main", "main", ""},
      {"(broken", "(broken", ""},
      {"x) y", "x) y", ""},
      {"()", "()", ""},
      // Copies made by an optimising compiler, as the demangler names them.
      {"orvan::(anonymous namespace)::crash_for_test(int*) [clone .constprop.0]",
       "orvan::(anonymous namespace)::crash_for_test", "int*"},
      {"orvan::A::get(int) const [clone .isra.0] [clone .cold]", "orvan::A::get", "int"},
      {"orvan::(anonymous namespace)::parted(int) [clone .part.0]",
       "orvan::(anonymous namespace)::parted", "int"},
      {"orvan::f(int) [clone .constprop.0] [clone .isra.0]", "orvan::f", "int"},
      {"orvan::f(int) [clone .lto_priv.0]", "orvan::f", "int"},
      {"main() [clone .cold]", "main", ""},
      {"orvan::A::operator()(int) const [clone .constprop.1]", "orvan::A::operator()", "int"},
      {"orvan::f()::{lambda(int)#1}::operator()(int) const [clone .isra.0]",
       "orvan::f()::{lambda(int)#1}::operator()", "int"},
      {"orvan::f[abi:cxx11](int) [clone .part.0] [clone .cold]", "orvan::f[abi:cxx11]", "int"},
      {"orvan::f(void (*)(int)) [clone .isra.0]", "orvan::f", "void (*)(int)"},
      {"void orvan::f<int>(int) [clone .part.0]", "void orvan::f<int>", "int"},
      {"void std::vector<int, std::allocator<int> >::_M_realloc_insert<int "
       "const&>(__gnu_cxx::__normal_iterator<int*, "
       "std::vector<int, std::allocator<int> > >, int const&) [clone .isra.0]",
       "void std::vector<int, std::allocator<int> >::_M_realloc_insert<int const&>",
       "__gnu_cxx::__normal_iterator<int*, std::vector<int, std::allocator<int> > >, int const&"},
      // C functions carry the suffixes unbracketed.
      {"helper.part.0", "helper", ""},
      {"helper.isra.0.cold", "helper", ""},
      {"_GLOBAL__sub_I_main.cpp", "_GLOBAL__sub_I_main.cpp", ""},
      // Brackets that are no clone stay.
      {"f(int) [something else]", "f(int) [something else]", ""},
      {"f(int) [clone .unknown.0]", "f(int) [clone .unknown.0]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const platform::FunctionName split = platform::SplitFunctionName(c.text);
    EXPECT_EQ(split.name, c.name);
    EXPECT_EQ(split.parameters, c.parameters);
  }
}

TEST(StackWalk, DemangleAndLookUp) {
  EXPECT_EQ(platform::Demangle("_ZN5orvan1fEi"), "orvan::f(int)");
  EXPECT_EQ(platform::Demangle("plain_c_name"), "plain_c_name");
  EXPECT_EQ(platform::Demangle(nullptr), "");
  // The demangler itself turns the dotted suffixes into the bracketed form that
  // WithoutCloneSuffixes cuts off.
  EXPECT_EQ(platform::Demangle("_ZNK5orvan1A3getEi.isra.0.cold"),
            "orvan::A::get(int) const [clone .isra.0] [clone .cold]");

  platform::SymbolInfo info;
  // A function local to this file is named from the program's symbol table.
  const auto* local = reinterpret_cast<const char*>(&local_function_for_lookup);
  // An address inside the function shows that the lookup goes by range and measures from the
  // symbol's start. The function must be longer than two bytes for its symbol to cover this
  // address.
  ASSERT_TRUE(platform::LookUpSymbol(local + 2, info));
  EXPECT_EQ(info.name, "(anonymous namespace)::local_function_for_lookup(int)");
  EXPECT_EQ(info.offset, 2u);
  // One of a shared library through its dynamic symbols.
  ASSERT_TRUE(platform::LookUpSymbol(reinterpret_cast<const void*>(&::qsort), info));
  EXPECT_NE(info.name.find("qsort"), std::string::npos) << info.name;
  EXPECT_FALSE(info.module.empty());
  EXPECT_FALSE(platform::LookUpSymbol(nullptr, info));
}

TEST(StackWalk, CaptureNamesTheCallers) {
  void* frames[64];
  const int count = platform::CaptureStack(frames, 64);
  ASSERT_GE(count, 2);
  EXPECT_EQ(platform::CaptureStack(frames, 0), 0);
  platform::SymbolInfo info;
  // A return address points behind the call, which may already be past the function's end when the
  // call comes last. One byte less lies within the call instruction.
  ASSERT_TRUE(platform::LookUpSymbol(static_cast<char*>(frames[0]) - 1, info));
  EXPECT_NE(info.name.find("StackWalk_CaptureNamesTheCallers_Test::TestBody"), std::string::npos)
      << info.name;
}

TEST(StackWalk, DamagedSymbolTablesAreRejected) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)), {});
  // The noise below writes to the first 64 bytes, the size of a 64-bit ELF header.
  ASSERT_GT(image.size(), 64u);
  std::string name;
  std::uintptr_t offset = 0;
  // Cut short at every header boundary and a few odd places.
  for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{63}, std::size_t{64},
                           image.size() / 2, image.size() - 1}) {
    // The answer is not checked, since a damaged image may still yield a name; the call only has
    // to return without reading outside `size`.
    platform::LookUpElfSymbol(image.data(), size, 0, 0x1000, name, offset);
  }
  // Noise in the header fields.
  std::vector<unsigned char> noisy = image;
  // A fixed seed gives the same damage on each run, so a failure can be repeated.
  unsigned state = 7;
  for (int round = 0; round < 200; ++round) {
    // Starting from the intact image keeps the damage to at most eight bytes a round, so some
    // rounds get past the first header checks.
    noisy = image;
    for (int i = 0; i < 8; ++i) {
      state = state * 1103515245u + 12345u;
      noisy[(state >> 8) % 64] = static_cast<unsigned char>(state >> 24);
    }
    platform::LookUpElfSymbol(noisy.data(), noisy.size(), 0, 0x1000, name, offset);
  }
  EXPECT_FALSE(platform::LookUpElfSymbol(nullptr, 0, 0, 0, name, offset));
  // As long as a full header, so the read succeeds and it is the magic bytes that refuse it.
  const unsigned char not_elf[64] = {'n', 'o', 't'};
  EXPECT_FALSE(platform::LookUpElfSymbol(not_elf, sizeof not_elf, 0, 0, name, offset));
}

}  // namespace
