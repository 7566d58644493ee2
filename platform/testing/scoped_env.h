#pragma once
#include <optional>
#include <string>
#include <utility>

namespace platform::test_support {

// Sets (or, given a null value, unsets) an environment variable for a scope and
// puts the old value, or its absence, back at the end.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  ScopedEnv(std::string name, const std::string& value)
      : ScopedEnv(std::move(name), value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Changes the variable again; the value of before the scope still comes back.
  void Set(const char* value);
  void Set(const std::string& value) { Set(value.c_str()); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace platform::test_support
