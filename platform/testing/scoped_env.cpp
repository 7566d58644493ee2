/*
 * Remembers a variable's value at construction and writes it back through Set, where null means
 * unset.
 */
#include "platform/testing/scoped_env.h"

#include <stdlib.h>

#include <utility>

namespace platform::test_support {

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // Copied before Set, as changing the environment may invalidate getenv's pointer.
  if (const char* old = ::getenv(name_.c_str())) old_ = old;
  Set(value);
}

ScopedEnv::~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }

void ScopedEnv::Set(const char* value) {
  if (value)
    ::setenv(name_.c_str(), value, 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace platform::test_support
