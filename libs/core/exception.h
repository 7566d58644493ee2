#pragma once
#include <cstddef>
#include <exception>
#include <iosfwd>
#include <string>

namespace orvan {

// Where a failure was raised. The texts are not owned (literals in practice).
struct SourceLocation {
  const char* file = "";
  int line = 0;
  const char* function = "";
};

// Writes "file(line) : function : ", leaving out the parts that are empty.
std::ostream& operator<<(std::ostream& out, const SourceLocation& location);

#define ORVAN_SOURCE_LOCATION(function_name) \
  ::orvan::SourceLocation { __FILE__, __LINE__, function_name }

// Describes a failure as a chain: the inner detail first, then the name of
// the thing that failed. Infos point to what they describe and own nothing.
class ErrorInfo {
 public:
  explicit ErrorInfo(const char* name = nullptr, const ErrorInfo* detail = nullptr)
      : name_(name), detail_(detail) {}
  virtual ~ErrorInfo() = default;

  // Writes at most size - 1 characters and a terminator; answers the length.
  virtual int print(char* buffer, int size) const;

  const char* name() const { return name_; }
  void set_name(const char* name) { name_ = name; }
  const ErrorInfo* detail() const { return detail_; }
  void set_detail(const ErrorInfo* detail) { detail_ = detail; }

 protected:
  // Appends what the base prints after the first `length` characters.
  int print_base(char* buffer, int size, int length) const;

 private:
  const char* name_;
  const ErrorInfo* detail_;
};

// Prints the info into a 4096-byte buffer and writes that.
std::ostream& operator<<(std::ostream& out, const ErrorInfo& info);

class TextualErrorInfo : public ErrorInfo {
 public:
  explicit TextualErrorInfo(const char* message, const char* name = nullptr,
                            const ErrorInfo* detail = nullptr)
      : ErrorInfo(name, detail), message_(message) {}
  int print(char* buffer, int size) const override;
  const char* message() const { return message_; }

 private:
  const char* message_;
};

// Base of the libraries' exceptions. The text lives in a fixed buffer so that
// copying and throwing never allocate.
class Exception : public std::exception {
 public:
  static constexpr std::size_t capacity = 2048;  // text of at most 2047 characters

  Exception() noexcept { message_[0] = 0; }
  explicit Exception(const char* text) noexcept;
  explicit Exception(const std::string& text) noexcept : Exception(text.c_str()) {}
  explicit Exception(const ErrorInfo& info) noexcept;
  Exception(const Exception& other) noexcept;
  Exception& operator=(const Exception& other) noexcept;
  ~Exception() override = default;

  // The text; when none was set, the default description is made first.
  const char* what() const noexcept override;
  // Writes the exception's qualified type name into a buffer of `capacity` bytes.
  virtual void describe(char* buffer) const noexcept;

 protected:
  void set_message(const char* text) noexcept;

 private:
  mutable char message_[capacity];
};

// The qualified type name of the object, as the platform's type information
// gives it, demangled where possible.
std::string type_name_of(const std::exception& e);

// Logs a failure on the "exception" channel as an error entry: the type name,
// then the location and the text on indented lines.
void report_failure(const SourceLocation& location, const std::exception& exception);

// The raising pattern of the libraries: report, then throw.
template <class E>
[[noreturn]] void raise_failure(const SourceLocation& location, const E& exception) {
  report_failure(location, exception);
  throw exception;
}

}  // namespace orvan
