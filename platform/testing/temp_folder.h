#pragma once
#include <string>
#include <string_view>

namespace platform::test_support {

// A fresh, empty folder under the temporary folder for one test, removed with
// everything in it (read-only parts too) when the object goes. Throws when the
// folder cannot be made, so a test never writes into a folder it does not own.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "velmora");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing separator.
  const std::string& Path() const { return path_; }
  // A name inside the folder.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// Makes a folder the current one for a scope; the old one comes back even when an
// assertion leaves the test early.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& folder);
  ~ScopedCurrentFolder();
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::string old_;
};

}  // namespace platform::test_support
