#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace Quib {

// A file of the program's data that did not load (missing, cut short, or
// not what its kind needs): the data wants mending, not the program.
// `world_data`: the game's world is made from it, so a world made since may
// lack part of it.
class DataFileError : public std::runtime_error {
 public:
  DataFileError(const std::string& what, std::string path, bool world_data = false)
      : std::runtime_error(what), path_(std::move(path)), world_data_(world_data) {}
  const std::string& path() const { return path_; }
  bool world_data() const { return world_data_; }

 private:
  std::string path_;
  bool world_data_;
};

}  // namespace Quib
