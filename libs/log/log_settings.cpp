/*
 * Turns settings text into log thresholds. The tokenizer splits the text with one character of
 * lookahead, and read_log_settings combines each number with the current section and the token
 * before it to choose the thresholds it changes. The registry keeps a global record, a default
 * record and named records that start as copies of the default. Channels keep pointers to named
 * records, so these are overwritten in place rather than replaced.
 */
#include "libs/log/log_settings.h"

#include <algorithm>
#include <cctype>

namespace orvan {
namespace {

// The cast keeps the argument in the range std::isspace accepts. End of input is not a space,
// which stops the skipping loops.
bool is_space(int c) {
  return c != std::char_traits<char>::eof() && std::isspace(static_cast<unsigned char>(c));
}
bool is_alpha(int c) {
  return c != std::char_traits<char>::eof() && std::isalpha(static_cast<unsigned char>(c));
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }

constexpr int eof = std::char_traits<char>::eof();

// Characters without a special meaning stand for themselves, so "\]" puts a bracket into a section
// name.
int escaped(int c) {
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
  }
  return c;
}

}  // namespace

namespace {
// Counted separately in each thread. Suspensions may nest; logging in the thread stays suspended
// until the outermost one ends.
thread_local int suspension_count = 0;
}  // namespace

LogSuspension::LogSuspension() { ++suspension_count; }
LogSuspension::~LogSuspension() { --suspension_count; }
bool LogSuspension::active() { return suspension_count > 0; }

LogSettingsRegistry& LogSettingsRegistry::instance() {
  // Never destroyed: channels and late static destructors may still log.
  static auto* registry = new LogSettingsRegistry;
  return *registry;
}

// A new record copies the defaults as they are at this moment. It lives on the heap behind a
// unique_ptr, so the reference stays good after the lock is released and when the map grows.
LogSettings& LogSettingsRegistry::find_or_create(std::string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = named_.find(std::string(name));
  if (found != named_.end()) return *found->second;
  auto record = std::make_unique<LogSettings>(defaults_);
  LogSettings& result = *record;
  named_.emplace(std::string(name), std::move(record));
  return result;
}

LogSettings* LogSettingsRegistry::find(std::string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = named_.find(std::string(name));
  return found == named_.end() ? nullptr : found->second.get();
}

void LogSettingsRegistry::overwrite_named_with_defaults() {
  std::lock_guard<std::mutex> guard(lock_);
  // Assigning whole records keeps the channels' pointers valid but discards every value set for a
  // name before.
  for (auto& [name, record] : named_) *record = defaults_;
}

void LogSettingsRegistry::reset() {
  std::lock_guard<std::mutex> guard(lock_);
  global_ = LogSettings();
  defaults_ = LogSettings();
  for (auto& [name, record] : named_) *record = LogSettings();
}

LogSettings& LogSettingsRegistry::for_channel(const LogChannel& channel) {
  if (LogSettings* own = channel.settings()) return *own;
  const char* name = channel.name();
  // Channels with a stream of their own or without a name share the defaults. That choice is not
  // stored in the channel, so it is made again on each call.
  if (channel.stream() || !name || !*name) return defaults_;
  LogSettings& own = find_or_create(name);
  channel.set_settings(&own);
  return own;
}

int LogSettingsTokenizer::peek() { return in_.sgetc(); }
int LogSettingsTokenizer::get() { return in_.sbumpc(); }

void LogSettingsTokenizer::skip_space() {
  while (is_space(peek())) get();
}

// Leaves the newline unread; the next token skips it as space.
void LogSettingsTokenizer::skip_line() {
  for (int c = peek(); c != eof && c != '\n'; c = peek()) get();
}

// The text is cleared on each call, so a caller must use text() before asking for the next token.
// A level is known by its first lower-case letter: "e", "err" and "error" mean the same.
LogSettingsToken LogSettingsTokenizer::next() {
  text_.clear();
  skip_space();
  const int c = peek();
  switch (c) {
    case eof:
      return LogSettingsToken::end;
    case '[':
      get();
      return read_section();
    case 'e':
    case 'w':
    case 'i':
      get();
      while (is_alpha(peek())) get();
      return c == 'e'   ? LogSettingsToken::level_error
             : c == 'w' ? LogSettingsToken::level_warning
                        : LogSettingsToken::level_information;
    case '=':
      get();
      return read_number(0);
    case '+':
    case '-': {
      get();
      const int after = peek();
      if (after == eof) return LogSettingsToken::ignored;
      if (after == '=') {
        // "+=" and "-=" have no meaning: skip them like stray characters.
        get();
        return LogSettingsToken::ignored;
      }
      return read_number(c);
    }
    case '*':
      get();
      text_ = "+*";
      return LogSettingsToken::number;
    case ';':
      skip_line();
      return LogSettingsToken::comment;
    case '/':
      get();
      if (peek() == '/') {
        skip_line();
        return LogSettingsToken::comment;
      }
      get();
      // A lone slash and the character after it are dropped together.
      return LogSettingsToken::ignored;
    case '#':
      get();
      while (is_alpha(peek())) get();
      skip_line();
      return LogSettingsToken::directive;
    default:
      get();
      return LogSettingsToken::ignored;
  }
}

// Reads a name, quoted or not, up to its end. A bare "]" ends it even within quotes, so a bracket
// in a name has to be escaped.
LogSettingsToken LogSettingsTokenizer::read_section() {
  skip_space();
  int quote = peek();
  if (quote == '"' || quote == '\'') {
    get();
  } else {
    // End of input serves as the mark for "no quote".
    quote = eof;
  }
  for (;;) {
    int c = get();
    // A section that never closes ends the text; nothing of it applies.
    if (c == eof) return LogSettingsToken::end;
    if (c == ']' || (quote != eof && c == quote)) break;
    if (c == '\\') {
      c = get();
      if (c == eof) return LogSettingsToken::end;
      c = escaped(c);
    }
    text_ += static_cast<char>(c);
  }
  if (quote != eof) {
    skip_space();
    get();  // the closing "]"
  }
  return LogSettingsToken::section;
}

// Leaves an optional sign with digits, or a form with "*", in text_. "= -5" gives "-5" and "=*"
// gives "+*". A missing number also becomes "*" after its sign, so a bare "=" gives "*", whose
// value is 0.
LogSettingsToken LogSettingsTokenizer::read_number(int sign) {
  skip_space();
  if (sign == 0 && (peek() == '+' || peek() == '-')) {
    sign = get();
    skip_space();
  }
  if (peek() == '*') {
    get();
    text_ = sign == '-' ? "-*" : "+*";
    return LogSettingsToken::number;
  }
  if (sign) text_ += static_cast<char>(sign);
  if (!is_digit(peek())) {
    text_ += '*';
    return LogSettingsToken::number;
  }
  while (is_digit(peek())) text_ += static_cast<char>(get());
  return LogSettingsToken::number;
}

long long log_settings_number_value(const std::string& text) {
  if (text == "+*") return INT_MAX;
  if (text == "-*") return -INT_MAX;
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long value = 0;
  // Read as a 32-bit long would be: saturated at its range.
  for (; at < text.size() && is_digit(text[at]); ++at) {
    value = value * 10 + (text[at] - '0');
    // Clamping after each digit keeps the next multiplication from overflowing. "3000000000" ends
    // as 2147483647, and with a minus sign as -2147483648.
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) return -value;
  return std::min<long long>(value, INT_MAX);
}

// A positive number only raises the threshold and a negative one only lowers it, to one below its
// size. From 5, "+3" leaves 5, "+8" gives 8, "-3" gives 2, "0" gives 0 and "-*" gives -1.
void apply_log_threshold(int& threshold, const std::string& number) {
  // Needs its own case: the numeric value of "-*" is -INT_MAX, which would lower the threshold to
  // INT_MAX - 1 at most.
  if (number == "-*") {
    threshold = std::min(threshold, -1);
    return;
  }
  const long long value = log_settings_number_value(number);
  if (value > 0) {
    threshold = std::max<long long>(threshold, value);
    return;
  }
  threshold = static_cast<int>(std::min<long long>(threshold, -value - 1));
  // For 0 the line above gives -1 or less, and this lifts it to exactly 0.
  if (value == 0) threshold = std::max(threshold, 0);
}

void read_log_settings(std::streambuf& in, LogSettingsRegistry& registry) {
  LogSettingsTokenizer tokens(in);
  // Numbers before the first section go to a record with an empty name, which for_channel does not
  // look up.
  std::string section;
  LogSettingsToken last = LogSettingsToken::none;
  for (;;) {
    const LogSettingsToken token = tokens.next();
    switch (token) {
      case LogSettingsToken::end:
        // An unclosed section ends up here too; what was applied before it stays.
        return;
      case LogSettingsToken::comment:
        // Skips the update of last, so a comment between a level and its number does not part
        // them. A directive does.
        continue;
      case LogSettingsToken::section:
        section = tokens.text();
        if (section != "*" && section != "!") registry.find_or_create(section);
        break;
      case LogSettingsToken::number: {
        LogSettings& record = section == "*"   ? registry.defaults()
                              : section == "!" ? registry.global()
                                               : registry.find_or_create(section);
        const std::string& number = tokens.text();
        switch (last) {
          case LogSettingsToken::level_error:
            apply_log_threshold(record.threshold[log_error], number);
            break;
          case LogSettingsToken::level_warning:
            apply_log_threshold(record.threshold[log_warning], number);
            break;
          case LogSettingsToken::level_information:
            apply_log_threshold(record.threshold[log_information], number);
            break;
          default:
            // A level covers one number only: in "error=3 +5" the +5 follows a number and so
            // applies to all levels.
            for (int& threshold : record.threshold) apply_log_threshold(threshold, number);
        }
        // Happens after each number under "*", so named sections keep their own values only when
        // they come later in the text.
        if (section == "*") registry.overwrite_named_with_defaults();
        break;
      }
      default:
        break;
    }
    last = token;
  }
}

}  // namespace orvan
