#pragma once
// The property manager of the screen layer and the game: its tree is read
// from and written to an XML property file. A group "root/bugs" is the
// element bugs inside root, its properties the element's attributes; an
// element named with a trailing "." may repeat and is numbered in the tree
// ("item.00001", "item.00002" ...).

#include <string>

#include "libs/properties/property_manager.h"

namespace orvan::tandel {

class TandelPropertyManager : public properties::PropertyManager {
 public:
  TandelPropertyManager() = default;
  // Saves when modified.
  ~TandelPropertyManager() override;

  // Reads the file's groups. A missing or unreadable file leaves the
  // manager empty; a file that breaks off keeps the groups read before.
  // False when the file could not be opened.
  bool load(const char* path) override;
  // Writes every group with properties. The file is replaced by one rename
  // of a complete temporary file (a "<path>.tmp" an older save left goes);
  // the previous content stays as "<path>.bak".
  // On failure the file is untouched, the failure is logged (and shown when
  // writing failed) and the answer is false.
  bool save(const char* path) override;
};

// The text a manager writes as its file, without touching the disk.
std::string property_file_text(const properties::PropertyManager& manager);

// Number given to the n-th repeated element of one path: "item." -> "item.00002".
std::string number_list_element(const std::string& path, int counter);
// The element name of a tree segment: cut after its first ".".
std::string cut_list_number(const std::string& name);

}  // namespace orvan::tandel
