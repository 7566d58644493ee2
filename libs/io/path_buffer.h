#pragma once
#include <cstring>
#include <cwchar>
#include <string_view>

namespace orvan {

// A non-owning range of characters; empty when both ends are null.
struct CharRange {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool empty() const { return begin == end; }
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
  std::string_view view() const {
    return begin ? std::string_view(begin, size()) : std::string_view();
  }
};

// A path built in place on the stack: room for 260 characters and a
// terminator. A change that would not fit is refused (the text stays as it
// was and the call answers false), so a cut-off path is never used.
template <class Char>
class BasicPathBuffer {
 public:
  static constexpr int capacity = 260;

  BasicPathBuffer() { text_[0] = 0; }
  explicit BasicPathBuffer(const Char* text) : BasicPathBuffer() { assign(text); }

  bool assign(const Char* text) { return assign(text, length_of(text)); }
  bool assign(const Char* text, int count) {
    if (count < 0 || count > capacity) return false;
    length_ = 0;
    return append(text, count);
  }
  bool assign(const BasicPathBuffer& other) { return assign(other.text_, other.length_); }
  bool append(const Char* text) { return append(text, length_of(text)); }
  bool append(const Char* text, int count) {
    if (count < 0 || count > capacity - length_) return false;
    if (count) std::memmove(text_ + length_, text, sizeof(Char) * static_cast<std::size_t>(count));
    length_ += count;
    text_[length_] = 0;
    return true;
  }
  bool append(const BasicPathBuffer& other) { return append(other.text_, other.length_); }
  // Appends '/' when the text is not empty and does not end in '\\' or '/'.
  bool append_separator() {
    if (length_ == 0 || text_[length_ - 1] == Char('\\') || text_[length_ - 1] == Char('/'))
      return true;
    const Char sep = Char('/');
    return append(&sep, 1);
  }
  void erase(int position) {
    if (position >= 0 && position < length_) {
      length_ = position;
      text_[length_] = 0;
    }
  }
  // Sets the length, filling new room with `fill`; false when too long.
  bool resize(int length, Char fill) {
    if (length < 0 || length > capacity) return false;
    for (int i = length_; i < length; ++i) text_[i] = fill;
    length_ = length;
    text_[length_] = 0;
    return true;
  }
  // The last character of `set` at or before `position`: its index, or -1.
  int find_last_of(const Char* set, int position) const {
    if (position >= length_) position = length_ - 1;
    for (int i = position; i >= 0; --i) {
      for (const Char* s = set; *s; ++s)
        if (text_[i] == *s) return i;
    }
    return -1;
  }
  // The first occurrence of `text` at or after `position`: its index, or -1.
  int find(const Char* text, int position = 0) const {
    const int n = length_of(text);
    if (position < 0) position = 0;
    for (int i = position; i + n <= length_; ++i) {
      if (std::memcmp(text_ + i, text, sizeof(Char) * static_cast<std::size_t>(n)) == 0) return i;
    }
    return -1;
  }
  const Char* c_str() const { return text_; }
  bool empty() const { return length_ == 0; }
  int length() const { return length_; }

 private:
  static int length_of(const Char* text) {
    if (!text) return 0;
    int n = 0;
    while (text[n]) ++n;
    return n;
  }

  Char text_[capacity + 1];
  int length_ = 0;
};

using PathBuffer = BasicPathBuffer<char>;
using WidePathBuffer = BasicPathBuffer<wchar_t>;

}  // namespace orvan
