#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Quib {

// Where an address lies in its module: the module file and the section of
// that file holding it. Sections are numbered as in the file's section table
// (the first real section is 1); the offset is counted from the section's start.
struct LogicalAddress {
  std::string module;  // the module file's path
  unsigned section = 0;
  uint64_t offset = 0;
};

// Finds the section of an ELF image (the module file's bytes) that holds
// `relative`, the address counted from where the module was loaded (or the
// address itself for a program not built position-independent). A section
// holds the addresses from its start up to and including its end. Every
// offset is checked against the image size; false when none holds it.
[[nodiscard]] bool FindSection(const unsigned char* image, size_t size, uint64_t relative,
                               unsigned& section, uint64_t& offset);

// The module and logical address of an address in this process. False (and
// an empty module, section 0, offset 0) when no module holds it.
[[nodiscard]] bool GetLogicalAddress(const void* address, LogicalAddress& out);

// The last part of a path: the text after its last '/' or '\'.
std::string GetFileNamePart(const std::string& path);

}  // namespace Quib
