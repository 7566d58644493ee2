#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace Quib {

// A file of the program's data that did not load (missing, cut short, or
// not what its kind needs): the data wants mending, not the program.
class DataFileError : public std::runtime_error {
 public:
  DataFileError(const std::string& what, std::string path)
      : std::runtime_error(what), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace Quib
