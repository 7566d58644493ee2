/*
 * Builds failure texts in fixed buffers, cutting them where they would not fit, and logs failures.
 * An info prints its own message, if it has one, and print_base then appends the detail's text and
 * the name. An exception stores the finished text, so the infos it was built from may go away
 * afterwards. report_failure puts type name, location and text into one log entry.
 */
#include "libs/core/exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <typeinfo>

#include "libs/core/log_channel.h"

namespace orvan {
namespace {

// Appends `text` at `length`, never past size - 1; answers the new length.
int append_cut(char* buffer, int size, int length, const char* text) {
  while (*text && length < size - 1) buffer[length++] = *text++;
  buffer[length] = 0;
  return length;
}

// Null counts as empty text, which what() later takes as a sign that no text was set.
void copy_cut(char* buffer, std::size_t capacity, const char* text) {
  std::size_t n = text ? std::strlen(text) : 0;
  if (n > capacity - 1) n = capacity - 1;
  if (n) std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

// Hands the demangled type name to `use`. The demangler allocates; when it
// cannot, the raw name is used.
template <class Use>
void with_type_name(const std::type_info& type, Use use) {
  int status = 0;
  // The demangler returns memory from malloc, hence std::free. The text lives only until this
  // function returns, so `use` must copy what it wants to keep.
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  use(status == 0 && demangled ? demangled.get() : type.name());
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const SourceLocation& location) {
  if (location.file && *location.file) out << location.file << '(' << location.line << ") : ";
  if (location.function && *location.function) out << location.function << " : ";
  return out;
}

int ErrorInfo::print(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  return print_base(buffer, size, 0);
}

// The detail gets only the room left after `length`, and its own length is added. With size 8,
// detail "abc" and name "long-name", the length goes from 3 to 6 for " ('" and ends at 7 with "abc
// ('l".
int ErrorInfo::print_base(char* buffer, int size, int length) const {
  if (!buffer || size <= 0) return 0;
  if (length > size - 1) length = size - 1;
  if (length < 0) length = 0;
  buffer[length] = 0;
  if (detail_ && length < size - 1) {
    length += detail_->print(buffer + length, size - length);
  }
  if (name_ && *name_) {
    length = append_cut(buffer, size, length, " ('");
    length = append_cut(buffer, size, length, name_);
    length = append_cut(buffer, size, length, "')");
  }
  return length;
}

std::ostream& operator<<(std::ostream& out, const ErrorInfo& info) {
  char buffer[4096];
  info.print(buffer, sizeof buffer);
  return out << buffer;
}

int TextualErrorInfo::print(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  int length = append_cut(buffer, size, 0, message_ ? message_ : "");
  return print_base(buffer, size, length);
}

Exception::Exception(const char* text) noexcept { copy_cut(message_, capacity, text); }

Exception::Exception(const ErrorInfo& info) noexcept {
  message_[0] = 0;
  info.print(message_, static_cast<int>(capacity));
}

Exception::Exception(const Exception& other) noexcept : std::exception(other) {
  std::memcpy(message_, other.message_, capacity);
}

Exception& Exception::operator=(const Exception& other) noexcept {
  std::exception::operator=(other);
  if (this != &other) std::memcpy(message_, other.message_, capacity);
  return *this;
}

void Exception::set_message(const char* text) noexcept { copy_cut(message_, capacity, text); }

// An empty first character means that no text was set. The type name is then written into
// message_, so later calls return the same pointer and text.
const char* Exception::what() const noexcept {
  if (!message_[0]) describe(message_);
  return message_;
}

void Exception::describe(char* buffer) const noexcept {
  // typeid on *this gives the dynamic type, so a derived class is named correctly without
  // overriding this.
  with_type_name(typeid(*this), [buffer](const char* name) { copy_cut(buffer, capacity, name); });
}

std::string type_name_of(const std::exception& e) {
  std::string name;
  with_type_name(typeid(e), [&name](const char* text) { name = text; });
  return name;
}

void report_failure(const SourceLocation& location, const std::exception& exception) {
  // The entry is a temporary that lasts to the end of the statement, which keeps the three parts
  // together.
  exception_channel.open_entry() << type_name_of(exception) << '\n'
                                 << "    " << location << '\n'
                                 << "    " << exception.what() << '\n'
                                 << std::flush;
}

}  // namespace orvan
