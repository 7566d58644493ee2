/*
 * Converts an address in the running process into a module file, section number and offset.
 * GetLogicalAddress asks the dynamic loader for the module, maps its file and makes the address
 * relative; FindSection then searches the section table, reading through read_at, which checks
 * bounds.
 */
#include "framework/diagnostics/logical_address.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

#include "platform/mapped_file.h"
#include "platform/user_folders.h"

namespace Quib {
namespace {

template <class T>
bool read_at(const unsigned char* image, size_t size, uint64_t offset, T& out) {
  // The first test keeps `size - offset` from wrapping. The copy below allows for unaligned
  // offsets.
  if (offset > size || size - offset < sizeof(T)) return false;
  std::memcpy(&out, image + offset, sizeof(T));
  return true;
}

}  // namespace

bool FindSection(const unsigned char* image, size_t size, uint64_t relative, unsigned& section,
                 uint64_t& offset) {
  Elf64_Ehdr header;
  if (!image || !read_at(image, size, 0, header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  if (header.e_shentsize != sizeof(Elf64_Shdr)) return false;
  // Entry 0 of an ELF section table is reserved, so the search starts at 1.
  for (unsigned i = 1; i < header.e_shnum; ++i) {
    Elf64_Shdr entry;
    if (!read_at(image, size, header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr), entry))
      return false;
    // Only sections that are loaded have addresses.
    if (!(entry.sh_flags & SHF_ALLOC) || entry.sh_addr == 0) continue;
    // The end is included: a section at 0x1000 of size 0x200 takes 0x1200 with offset 0x200, even
    // if another starts there and comes later in the table.
    if (relative < entry.sh_addr || relative - entry.sh_addr > entry.sh_size) continue;
    section = i;
    offset = relative - entry.sh_addr;
    return true;
  }
  return false;
}

bool GetLogicalAddress(const void* address, LogicalAddress& out) {
  out = LogicalAddress{};
  Dl_info info{};
  if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname) return false;
  std::string file = info.dli_fname;
  // The main program is named as it was started, relative to a folder that
  // may no longer be the current one; its file is /proc/self/exe.
  const bool main_program = file.empty() || file[0] != '/';
  if (main_program) file = "/proc/self/exe";
  platform::MappedFile image;
  if (!image.Open(file)) return false;
  Elf64_Ehdr header;
  if (!read_at(image.Data(), image.Size(), 0, header)) return false;
  const auto at = reinterpret_cast<uint64_t>(address);
  // An ET_DYN file is loaded at a chosen base: 0x7f0000001234 with base 0x7f0000000000 gives
  // 0x1234.
  const uint64_t relative =
      header.e_type == ET_DYN ? at - reinterpret_cast<uint64_t>(info.dli_fbase) : at;
  unsigned section = 0;
  uint64_t offset = 0;
  if (!FindSection(image.Data(), image.Size(), relative, section, offset)) return false;
  out.module = main_program ? platform::ProgramPath() : file;
  out.section = section;
  out.offset = offset;
  return true;
}

// A path that ends in a separator gives an empty name.
std::string GetFileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace Quib
