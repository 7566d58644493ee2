/*
 * Exercises channels and entries through a recording sink, then through the default sink. A
 * channel asks the installed sink for an entry; the entry writes to a stream that its guard owns,
 * and the end of the guard is counted. The sink is installed globally but lives on the test's
 * stack, so each test that installs one puts the previous sink back before returning. The last
 * test relies on that, since it expects the default sink.
 */
#include "libs/core/log_channel.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvan {
namespace {

int guards_ended = 0;

class CountingSink : public LogSink {
 public:
  // The guard owns the stream, so the text lives exactly as long as the last copy of the entry;
  // last_text may be read only until then.
  struct Guard : LogEntryGuard {
    ~Guard() override { ++guards_ended; }
    std::ostringstream text;
  };
  LogEntry open_entry(const LogChannel& channel, int value) override {
    // Values above 3 count as switched off, so 7 gives a null entry and leaves the recorded fields
    // alone.
    if (value > 3) return {};
    last_channel = &channel;
    last_value = value;
    auto* guard = new Guard;
    last_text = &guard->text;
    return LogEntry(&guard->text, RefHandle<LogEntryGuard>(guard));
  }
  const LogChannel* last_channel = nullptr;
  int last_value = -1;
  std::ostringstream* last_text = nullptr;
};

constinit LogChannel test_channel("test.channel", 2, 1);

TEST(LogChannel, LevelsFromFlags) {
  EXPECT_EQ(log_level_from_flag(1), log_error);
  // Flag 3 has both bits set, and the error bit is tested first.
  EXPECT_EQ(log_level_from_flag(3), log_error);
  EXPECT_EQ(log_level_from_flag(2), log_warning);
  EXPECT_EQ(log_level_from_flag(4), log_information);
  EXPECT_EQ(log_level_from_flag(0), log_information);
  EXPECT_STREQ(exception_channel.name(), "exception");
  EXPECT_EQ(exception_channel.level(), log_error);
  EXPECT_STREQ(default_error_channel.name(), "");
  EXPECT_EQ(test_channel.level(), log_warning);
}

TEST(LogChannel, EntriesGoToTheInstalledSinkAndEndWithTheirLastCopy) {
  CountingSink sink;
  LogSink* previous = set_log_sink(&sink);
  guards_ended = 0;
  {
    LogEntry entry = test_channel.open_entry();
    EXPECT_EQ(sink.last_channel, &test_channel);
    EXPECT_EQ(sink.last_value, 1);  // the channel's default value
    // std::hex and std::endl are functions, so they go through the manipulator overloads; 255 then
    // prints as ff.
    entry << "n=" << 42 << ' ' << std::hex << 255 << std::endl;
    LogEntry copy = entry;
    // Dropping the first handle takes the use count from 2 to 1, so the guard must survive.
    entry = LogEntry();
    EXPECT_EQ(guards_ended, 0);
    copy << "more";
    EXPECT_EQ(sink.last_text->str(), "n=42 ff\nmore");
  }
  EXPECT_EQ(guards_ended, 1);

  LogEntry null_entry = test_channel.open_entry(7);
  EXPECT_TRUE(null_entry.is_null());
  null_entry << "ignored" << 1.5 << std::endl;

  // The returned entry is a discarded temporary, so its guard ends with this statement.
  log_entry(test_channel, "text");
  EXPECT_EQ(guards_ended, 2);
  EXPECT_EQ(set_log_sink(previous), &sink);
}

TEST(LogChannel, AChannelOnAStreamWithoutBufferNeverReachesTheSink) {
  CountingSink sink;
  LogSink* previous = set_log_sink(&sink);
  std::ostream nowhere(nullptr);
  const LogChannel channel(&nowhere, 4);
  EXPECT_TRUE(channel.writes_nowhere());
  EXPECT_TRUE(channel.open_entry().is_null());
  EXPECT_EQ(sink.last_channel, nullptr);

  // Given a buffer later, it writes again.
  std::stringbuf kept;
  // The buffer is looked at on every open, so the same channel starts reaching the sink.
  nowhere.rdbuf(&kept);
  EXPECT_FALSE(channel.writes_nowhere());
  EXPECT_FALSE(channel.open_entry(0).is_null());
  EXPECT_EQ(sink.last_channel, &channel);
  EXPECT_FALSE(test_channel.writes_nowhere());
  EXPECT_EQ(set_log_sink(previous), &sink);
}

TEST(LogChannel, DefaultSinkWritesErrorsAndWarningsWithPrefix) {
  testing::internal::CaptureStderr();
  // The prefix "[exception] error: " is 19 characters long, hence the 19 spaces before "second".
  exception_channel.open_entry() << "first\nsecond\n";
  default_error_channel.open_entry() << "plain";
  default_information_channel.open_entry() << "not shown\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[exception] error: first\n"
            "                   second\n"
            "[] error: plain\n");
}

}  // namespace
}  // namespace orvan
