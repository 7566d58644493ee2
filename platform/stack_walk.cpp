#include "platform/stack_walk.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/mapped_file.h"

namespace platform {
namespace {

// Module files mapped for their symbol tables; kept for the process's life.
const MappedFile& module_image(const std::string& path) {
  static std::mutex lock;
  static auto* images = new std::map<std::string, MappedFile>;
  std::lock_guard<std::mutex> guard(lock);
  auto [image, added] = images->try_emplace(path);
  // A module that cannot be mapped stays closed (callers look at IsOpen) and is not tried again.
  if (added) static_cast<void>(image->second.Open(path));
  return image->second;
}

template <class T>
bool read_at(const unsigned char* image, std::size_t size, std::uint64_t offset, T& out) {
  if (offset > size || size - offset < sizeof(T)) return false;
  std::memcpy(&out, image + offset, sizeof(T));
  return true;
}

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One of the suffixes GCC gives the copies it makes of a function, without its
// leading dot: "cold", "localalias", or a kind with a number ("isra.0").
bool is_clone_suffix(std::string_view suffix) {
  if (suffix == "cold" || suffix == "localalias") return true;
  for (std::string_view kind : {"part.", "isra.", "constprop.", "lto_priv."}) {
    if (suffix.substr(0, kind.size()) == kind) return is_digits(suffix.substr(kind.size()));
  }
  return false;
}

// The length of the run of clone suffixes (".isra.0.cold") that ends `text`, or 0.
std::size_t clone_suffixes_length(std::string_view text) {
  std::size_t start = text.size();
  // Each step takes one more dotted part and keeps it when the whole tail so far
  // is a sequence of suffixes.
  std::size_t kept = text.size();
  while (start > 0) {
    const std::size_t dot = text.rfind('.', start - 1);
    if (dot == std::string_view::npos) break;
    start = dot;
    std::string_view tail = text.substr(dot + 1, kept - dot - 1);
    if (is_clone_suffix(tail)) kept = dot;
  }
  return text.size() - kept;
}

}  // namespace

std::string_view WithoutCloneSuffixes(std::string_view text) {
  // Demangled: " [clone .isra.0] [clone .cold]" after the parameter list.
  constexpr std::string_view marker = " [clone .";
  while (!text.empty() && text.back() == ']') {
    const std::size_t at = text.rfind(marker);
    if (at == std::string_view::npos) break;
    const std::string_view suffix =
        text.substr(at + marker.size(), text.size() - 1 - at - marker.size());
    if (!is_clone_suffix(suffix)) break;
    text = text.substr(0, at);
  }
  // A plain (C) name keeps them unbracketed: "helper.part.0". Dots cannot be
  // part of a C identifier, so only the compiler puts them there.
  if (text.find('(') == std::string_view::npos) text.remove_suffix(clone_suffixes_length(text));
  return text;
}

[[gnu::noinline]] int CaptureStack(void** frames, int maxFrames) {
  if (!frames || maxFrames <= 0) return 0;
  // Room for the frames of the capture itself (this function, and whatever
  // stands between it and the unwinder), which are dropped.
  constexpr int own_frames = 8;
  std::vector<void*> all(static_cast<std::size_t>(maxFrames) + own_frames);
  const int count = ::backtrace(all.data(), static_cast<int>(all.size()));
  void* caller = __builtin_return_address(0);
  int first = 0;
  while (first < count && first < own_frames && all[first] != caller) ++first;
  if (first == count || first == own_frames) first = 0;
  const int kept = std::min(count - first, maxFrames);
  for (int i = 0; i < kept; ++i) frames[i] = all[first + i];
  return kept;
}

std::string Demangle(const char* name) {
  if (!name) return {};
  int status = 0;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && demangled ? demangled : name;
  std::free(demangled);
  return result;
}

FunctionName SplitFunctionName(std::string_view text) {
  text = WithoutCloneSuffixes(text);
  // The parameter list is the last parenthesised group at depth 0 that is
  // followed only by qualifiers (" const", "&", " volatile" ...).
  std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return {std::string(text), {}};
  for (char c : text.substr(close + 1)) {
    if (c != ' ' && c != '&' && !(c >= 'a' && c <= 'z')) return {std::string(text), {}};
  }
  int depth = 0;
  for (std::size_t i = close + 1; i-- > 0;) {
    if (text[i] == ')') ++depth;
    if (text[i] == '(' && --depth == 0) {
      if (i == 0) break;
      return {std::string(text.substr(0, i)), std::string(text.substr(i + 1, close - i - 1))};
    }
  }
  return {std::string(text), {}};
}

bool LookUpElfSymbol(const unsigned char* image, std::size_t size, std::uintptr_t base,
                     std::uintptr_t address, std::string& mangled, std::uintptr_t& offset) {
  Elf64_Ehdr header;
  if (!image || !read_at(image, size, 0, header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0) return false;
  // Shared objects and position-independent programs hold addresses relative
  // to where they were loaded.
  const std::uintptr_t target = header.e_type == ET_DYN ? address - base : address;

  std::string best_name;
  std::uint64_t best_start = 0;
  bool found = false;
  for (unsigned s = 0; s < header.e_shnum; ++s) {
    Elf64_Shdr table;
    if (!read_at(image, size, header.e_shoff + std::uint64_t{s} * sizeof(Elf64_Shdr), table))
      return false;
    if (table.sh_type != SHT_SYMTAB && table.sh_type != SHT_DYNSYM) continue;
    if (table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= header.e_shnum) continue;
    Elf64_Shdr strings;
    if (!read_at(image, size, header.e_shoff + std::uint64_t{table.sh_link} * sizeof(Elf64_Shdr),
                 strings))
      continue;
    if (strings.sh_offset > size || strings.sh_size > size - strings.sh_offset) continue;
    if (table.sh_offset > size || table.sh_size > size - table.sh_offset) continue;
    const std::uint64_t count = table.sh_size / sizeof(Elf64_Sym);
    for (std::uint64_t i = 0; i < count; ++i) {
      Elf64_Sym symbol;
      if (!read_at(image, size, table.sh_offset + i * sizeof(Elf64_Sym), symbol)) break;
      if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0) continue;
      if (target < symbol.st_value) continue;
      const std::uint64_t extent = symbol.st_size ? symbol.st_size : 1;
      if (target - symbol.st_value >= extent) continue;
      if (found && symbol.st_value < best_start) continue;
      if (symbol.st_name >= strings.sh_size) continue;
      const char* name = reinterpret_cast<const char*>(image + strings.sh_offset + symbol.st_name);
      const std::size_t room = strings.sh_size - symbol.st_name;
      const std::size_t length = strnlen(name, room);
      if (length == 0 || length == room) continue;  // empty or unterminated
      best_name.assign(name, length);
      best_start = symbol.st_value;
      found = true;
    }
  }
  if (!found) return false;
  mangled = best_name;
  offset = target - best_start;
  return true;
}

bool LookUpSymbol(const void* address, SymbolInfo& info) {
  info = SymbolInfo{};
  Dl_info dl{};
  if (!address || ::dladdr(address, &dl) == 0) return false;
  if (dl.dli_fname) info.module = dl.dli_fname;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  if (dl.dli_sname && dl.dli_saddr) {
    info.name = Demangle(dl.dli_sname);
    info.offset = at - reinterpret_cast<std::uintptr_t>(dl.dli_saddr);
    return true;
  }
  info.offset = at - reinterpret_cast<std::uintptr_t>(dl.dli_fbase);
  if (info.module.empty()) return false;
  // dladdr gives the main program's name as it was started, relative to a
  // folder that may no longer be the current one; read the file through
  // /proc/self/exe unless the name is absolute.
  std::string file = info.module;
  if (file[0] != '/') file = "/proc/self/exe";
  const MappedFile& image = module_image(file);
  std::string mangled;
  std::uintptr_t offset = 0;
  if (!LookUpElfSymbol(image.Data(), image.Size(), reinterpret_cast<std::uintptr_t>(dl.dli_fbase),
                       at, mangled, offset))
    return false;
  info.name = Demangle(mangled.c_str());
  info.offset = offset;
  return true;
}

}  // namespace platform
