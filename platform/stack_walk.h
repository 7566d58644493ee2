#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Captures the calling thread's return addresses, innermost first, into
// `frames`: frames[0] lies in the function that called CaptureStack. Answers
// how many were written (at most maxFrames).
int CaptureStack(void** frames, int maxFrames);

struct SymbolInfo {
  std::string name;           // demangled; empty when unknown
  std::string module;         // the file the address lies in; empty when unknown
  std::uintptr_t offset = 0;  // from the symbol's start (or the module's when no name)
};

// Names the function an address lies in: the dynamic symbols first, then the
// module's own symbol table (so static functions and programs linked without
// exported symbols are named too). False when no name was found.
bool LookUpSymbol(const void* address, SymbolInfo& info);

// The demangled form of a symbol name, or the name itself.
std::string Demangle(const char* name);

// The name without the suffixes an optimising compiler gives the copies it makes
// of a function: "ns::f(int) [clone .isra.0] [clone .cold]" gives "ns::f(int)",
// a plain "helper.part.0" gives "helper". Other names are answered unchanged.
std::string_view WithoutCloneSuffixes(std::string_view name);

// A demangled function name split into the qualified name and the text of its
// parameter list: "ns::f(int, char*) const" gives "ns::f" and "int, char*".
// Clone suffixes are dropped first: the frame belongs to the function they copy.
struct FunctionName {
  std::string name;
  std::string parameters;
};
FunctionName SplitFunctionName(std::string_view demangled);

// Looks `address` up in an ELF image held in memory (the bytes of a module
// file); `base` is where the module was loaded. Every offset is checked
// against the image size. False when the image has no symbol covering it.
bool LookUpElfSymbol(const unsigned char* image, std::size_t size, std::uintptr_t base,
                     std::uintptr_t address, std::string& mangled, std::uintptr_t& offset);

}  // namespace platform
