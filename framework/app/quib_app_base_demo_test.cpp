/*
 * Checks how an application records its input and its answers from the machine into a demo, and
 * how it reads and plays that demo back. The tests either record through the application and look
 * at the resulting bits, or put a demo together byte by byte and load it. Recorded bits collect in
 * the application's demoBuffer; a replay test copies them behind a header, then loads and plays
 * the result in the same application. Events carry the ticks since the one before and recorded
 * answers have no name to be looked up by, so a replay must ask for them in the order they were
 * recorded. A second fixture starts with a long demo already playing, for the fast forward, jump,
 * marker and sound controls.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/app/app_test_support.h"
#include "framework/app/quib_app_base.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "platform/ddraw.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/registry_store.h"
#include "platform/testing/captured_warnings.h"
#include "platform/window_messages.h"

namespace Quib {
namespace {

namespace wm = platform::wm;

// Takes ints so that character literals and hex values mix in one list without narrowing errors;
// each is cut to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Writes the low byte first, whatever the machine's own byte order: 0x12345678 becomes 78 56 34
// 12.
void AppendLong(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A demo header of the given version (markers only above 1), product "1.0".
std::vector<uint8_t> Header(uint32_t version, const std::vector<uint8_t>& markerBlock,
                            uint32_t length) {
  // With a three-character product version and an empty marker list the layout is fixed: signature
  // at 0, version at 4, seed at 8, text length at 12, text at 14 to 16, marker block length at 17,
  // marker count at 21, demo length at 25, events from 29. Tests below change single bytes by
  // these offsets, so a change here must be followed there.
  std::vector<uint8_t> out = Bytes({0x78, 0xEF, 0xBE, 0x42});
  AppendLong(out, version);
  AppendLong(out, 77);
  Append(out, Bytes({3, 0, '1', '.', '0'}));
  // The block length counts the marker count as well, so a list without markers is still a block
  // of 4 zero bytes. A version 1 file goes straight from the product version to the demo length.
  if (version > 1) {
    AppendLong(out, static_cast<uint32_t>(markerBlock.size()));
    Append(out, markerBlock);
  }
  AppendLong(out, length);
  return out;
}

// Records what reaches it from the widget manager.
class LogWidget : public Widget {
 public:
  std::vector<std::string> log;
  LogWidget() {
    Resize(0, 0, 640, 480);
    wantsFocus = true;
  }
  // Key presses are the input logged here; tests of mouse moves read the widget manager's last
  // position instead.
  void KeyDown(int key) override { log.push_back("key " + std::to_string(key)); }
};

// One application and one focused widget, without StartUp() or a running loop. A test sets the
// recording flag and the update count by hand, so it decides at which tick each event lands.
class DemoTest : public testing::Test {
 protected:
  DemoTest() {
    // Must equal the product version in Header(), as a demo made for another version is refused.
    app_.productVersion = "1.0";
    app_.mouseInWindow = true;
    app_.widgetManager->AddWidget(&widget_);
    app_.widgetManager->SetFocus(&widget_);
  }
  // widget_ is declared after app_ and so is destroyed first; it has to leave the widget manager
  // while both still exist.
  ~DemoTest() override { app_.widgetManager->RemoveWidget(&widget_); }
  void Message(uint32_t message, platform::WParam wparam, platform::LParam lparam = 0) {
    // Goes straight to the recorder rather than through a window, and is stamped with the current
    // updateCount.
    app_.RecordDemoMessage({app_.mainWindow, message, wparam, lparam});
  }
  // Starts playing the bytes as a demo file.
  void Play(const std::vector<uint8_t>& file) {
    std::string error;
    // A failed ASSERT leaves just this helper, not the calling test, which goes on with playback
    // not started.
    ASSERT_TRUE(app_.ReadDemoBytes(file.data(), file.size(), error)) << error;
    app_.playing = true;
    app_.recording = false;
    // The same application has often just recorded, so its counters stand at the end of that
    // session. Event times count from update 0 and relative moves from the mouse position 0,0, so
    // both are put back or the events would play late and in the wrong place.
    app_.updateCount = 0;
    app_.demoMouseX = 0;
    app_.demoMouseY = 0;
  }
  // Runs playback until the update count reaches the end.
  void PlayTo(int update) {
    // The guard ends a playback whose update count stands still; the expectations after the call
    // then fail instead of the test hanging.
    for (int guard = 0; guard < 100000 && app_.updateCount < update; ++guard) {
      app_.PlayDemoInput();
      if (!app_.UpdateGate()) app_.PlayDemoInput();
    }
    // Delivers what is due at the update just reached. With PlayTo(0) the loop does not run at all
    // and this call does the whole work.
    app_.PlayDemoInput();
  }

  platform::test_support::TempFolder folder_{"demo"};
  QuibAppBase app_;
  LogWidget widget_;
};

// The events of a whole stream: a close at update 0, padded to its byte.
std::vector<uint8_t> CloseEvent() {
  Buffer events;
  // Four bits of ticks since the last event, one bit that is 0 for the long form, five bits of
  // event code. These 10 bits fill two bytes with 6 bits of padding, too few to be taken for
  // another event.
  events.WriteBits(0, 4);
  events.WriteBits(0, 1);
  events.WriteBits(6, 5);
  return std::vector<uint8_t>(events.Data(), events.Data() + events.SizeInBytes());
}

TEST_F(DemoTest, FileHeaderBytes) {
  app_.recording = true;
  app_.randomSeed = 0x12345678;
  // The two counts need two bytes each, so the byte order shows in the file: 300 is 2C 01 for the
  // marker and 500 is F4 01 for the demo length.
  app_.updateCount = 300;
  app_.AddDemoMarker("Boss");
  app_.updateCount = 500;
  const std::vector<uint8_t> events = CloseEvent();
  app_.demoBuffer.WriteBytes(events.data(), static_cast<int>(events.size()));
  app_.demoFileName = folder_ / "header.dmo";
  app_.WriteDemoFile();
  FILE* file = std::fopen(app_.demoFileName.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The file expected is 49 bytes long: 39 of header, 2 of events, 4 of tag and 4 of check sum.
  // Room for 64 lets a file that is too long show up in the size check instead of being cut to
  // fit.
  std::vector<uint8_t> bytes(64);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  std::vector<uint8_t> expected = Bytes({
      0x78, 0xEF, 0xBE, 0x42,       // signature
      3,    0,    0,    0,          // version
      0x78, 0x56, 0x34, 0x12,       // seed
      3,    0,    '1',  '.',  '0',  // product version
      14,   0,    0,    0,          // marker block length
      1,    0,    0,    0,    4,   0,    'B', 'o', 's',
      's',  0x2C, 1,    0,    0,   0xF4, 1,   0,   0,  // demo length
  });
  // The events are followed at once by the tag and the check sum; writing adds no closing event of
  // its own.
  Append(expected, events);
  Append(expected, Bytes({'V', 'C', 'R', 'C'}));
  ASSERT_EQ(bytes.size(), expected.size() + 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end() - 4), expected);
  // The CRC-32 of everything before it, as zlib computes it.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size() - 4));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(bytes[bytes.size() - 4 + static_cast<size_t>(i)], (crc >> (8 * i)) & 0xFF);

  // It reads back: markers, length, seed and events.
  QuibAppBase reader;
  // Set before reading, since the version text is compared while the header is read.
  reader.productVersion = "1.0";
  reader.demoFileName = app_.demoFileName;
  std::string error;
  ASSERT_TRUE(reader.ReadDemoFile(error)) << error;
  EXPECT_EQ(reader.randomSeed, 0x12345678u);
  EXPECT_EQ(reader.demoLength, 500);
  ASSERT_EQ(reader.demoMarkers.size(), 1u);
  EXPECT_EQ(reader.demoMarkers[0].name, "Boss");
  EXPECT_EQ(reader.demoMarkers[0].update, 300);
  // Ten bits are the whole close event, without its padding.
  EXPECT_EQ(reader.demoBuffer.ReadBits(10, false), app_.demoBuffer.ReadBits(10, false));
}

// A demo other than its header says is refused before anything plays,
// naming the file: one cut short or with bytes changed, of the version
// that keeps a check sum; of an older one without, one whose events do not
// end with it or lie past its end. A whole older file still plays.
TEST_F(DemoTest, ADemoCutShortOrChangedIsRefused) {
  app_.recording = true;
  for (int update = 0; update < 40; ++update) {
    app_.updateCount = update;
    Message(wm::KeyDown, 'A' + update % 26);
    // The first move goes from 0,0 to 0,300 and needs the long form of 34 bits. Each later one is
    // 7 right and 1 up, a short form of 18 bits, as long as a key event. Together the 80 events
    // take 52 + 78 * 18 = 1456 bits, exactly 182 bytes, so the stream has no padding.
    Message(wm::MouseMove, 0, platform::MakeLParam(update * 7, 300 - update));
  }
  app_.updateCount = 40;
  app_.demoFileName = folder_ / "whole.dmo";
  app_.WriteDemoFile();
  std::ifstream in(app_.demoFileName, std::ios::binary);
  const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 100u);
  const size_t events = 4 + 4 + 4 + 5 + 4 + 4 + 4;  // the header, no markers
  // The same events as an older file: version 2, no check sum.
  std::vector<uint8_t> older(whole.begin(), whole.end() - 8);
  older[4] = 2;
  // These helpers take the bytes by value, so each case starts from an unchanged copy.
  const auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  const auto flipped = [](std::vector<uint8_t> bytes, size_t at) {
    for (size_t i = at; i < at + 16 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    return bytes;
  };
  const auto length = [&](std::vector<uint8_t> bytes, uint8_t updates) {
    // The demo length is the last header field, 4 bytes before the events. Its low byte is enough,
    // as both 40 and 20 fit in it.
    bytes[events - 4] = updates;
    return bytes;
  };
  const std::string damaged = "The demo file " + app_.demoFileName + " is damaged: ";
  const std::string sum = damaged + "its check sum does not match its content.";
  const std::string cutShort = damaged + "it ends inside an event; it was cut short.";
  // In a version 3 file the check sum is judged first, so a cut, a flip and a wrong length all
  // give the same text. The finer reasons appear for version 2, where there is no sum to catch the
  // damage.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string refusal;  // empty: it plays
  } cases[] = {
      {"whole", whole, ""},
      {"the first half", cut(whole, whole.size() / 2), sum},
      {"all but the sum", cut(whole, whole.size() - 8), sum},
      {"16 bytes flipped in its middle", flipped(whole, whole.size() / 2), sum},
      {"a shorter length", length(whole, 20), sum},
      {"older, whole", older, ""},
      // 53 bytes of events end 12 bits into the 23rd event (the first
      // update's key and move take 52 bits, every event after it 18).
      {"older, cut inside an event", cut(older, events + 53), cutShort},
      {"older, its length shorter than its events", length(older, 20),
       damaged + "it holds events after the end its header gives."},
      {"older, a byte more",
       [&] {
         std::vector<uint8_t> more = older;
         // As the events end on a byte boundary, this byte is read as the start of another event:
         // 8 bits, where the ticks, the form bit and the code alone need 10.
         more.push_back(0);
         return more;
       }(),
       cutShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuibAppBase reader;
    reader.productVersion = "1.0";
    reader.demoFileName = app_.demoFileName;
    std::string error;
    // A file that plays must also leave the error text empty, since the refusal of such a case is
    // empty.
    EXPECT_EQ(reader.ReadDemoBytes(c.bytes.data(), c.bytes.size(), error), c.refusal.empty());
    EXPECT_EQ(error, c.refusal);
  }
}

TEST_F(DemoTest, TheDemoFolderIsMadeAndAFailedWriteIsReported) {
  app_.recording = true;
  app_.updateCount = 7;
  const std::vector<uint8_t> events = CloseEvent();
  app_.demoBuffer.WriteBytes(events.data(), static_cast<int>(events.size()));
  struct Case {
    std::string file;
    bool written;
  };
  // A fresh account has no data folder yet; a file cannot be made below a file.
  std::fclose(std::fopen((folder_ / "plain").c_str(), "w"));
  const Case cases[] = {
      {folder_ / "fresh/Maker/Game/quibapp1.dmo", true},
      {folder_ / "plain/quibapp1.dmo", false},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so a warning from one is not counted for the next.
    platform::test_support::CapturedWarnings warnings;
    app_.demoFileName = c.file;
    app_.WriteDemoFile();
    QuibAppBase reader;
    reader.productVersion = app_.productVersion;
    reader.demoFileName = c.file;
    std::string error;
    // Reading the file back shows that it is there and whole; in the failing case there is nothing
    // at that path to read.
    EXPECT_EQ(reader.ReadDemoFile(error), c.written) << c.file << " " << error;
    EXPECT_EQ(warnings.Contains("was not written"), !c.written) << c.file;
  }
}

TEST_F(DemoTest, AnEventFortyTicksLaterFollowsTwoFillers) {
  app_.recording = true;
  Message(wm::KeyDown, 'A');
  // The tick field has 4 bits and holds at most 15, so a gap of 40 is split into 15 + 15 + 10.
  // Each filler carries 15 ticks and no input, and the real event carries the rest.
  app_.updateCount = 40;
  Message(wm::KeyDown, 'B');
  Buffer& b = app_.demoBuffer;
  b.RewindRead();
  const int expected[][2] = {
      {4, 0},  {1, 0}, {5, 3},  {8, 'A'},  // the first key at update 0
      {4, 15}, {1, 0}, {5, 31},            // filler
      {4, 15}, {1, 0}, {5, 31},            // filler
      {4, 10}, {1, 0}, {5, 3},  {8, 'B'},  // the key, 10 ticks after the fillers
  };
  for (const auto& [bits, value] : expected) EXPECT_EQ(b.ReadBits(bits, false), value);
  EXPECT_TRUE(b.AtReadEnd());
}

TEST_F(DemoTest, MovesOfUpTo31PixelsAreRelative) {
  app_.recording = true;
  // Relative steps are stored in 6 signed bits, which end at 31. From 0,0 this step just fits; the
  // next one goes 32 to the right and so is written as an absolute position, with y written in
  // full although it did not change.
  Message(wm::MouseMove, 0, platform::MakeLParam(31, -31));
  Message(wm::MouseMove, 0, platform::MakeLParam(63, -31));
  Message(wm::MouseMove, 0, platform::MakeLParam(63, -31));  // no move: nothing
  Buffer& b = app_.demoBuffer;
  b.RewindRead();
  EXPECT_EQ(b.ReadBits(4, false), 0);
  EXPECT_EQ(b.ReadBits(1, false), 1);  // short
  EXPECT_EQ(b.ReadBits(1, false), 0);
  EXPECT_EQ(b.ReadBits(6, true), 31);
  EXPECT_EQ(b.ReadBits(6, true), -31);
  EXPECT_EQ(b.ReadBits(4, false), 0);
  EXPECT_EQ(b.ReadBits(1, false), 0);  // long
  EXPECT_EQ(b.ReadBits(5, false), 0);
  EXPECT_EQ(b.ReadBits(12, true), 63);
  EXPECT_EQ(b.ReadBits(12, true), -31);
  // Both moves take 18 + 34 = 52 bits, so nothing was written for the third message, which repeats
  // the position.
  EXPECT_TRUE(b.AtReadEnd());
}

TEST_F(DemoTest, NegativeAndLargeAbsoluteCoordinatesReplayWhereTheyWere) {
  app_.recording = true;
  // Both moves are longer than 31 pixels, so they use the absolute form. Its 12 signed bits reach
  // from -2048 to 2047, which takes in -300 as well as 2000.
  Message(wm::MouseMove, 0, platform::MakeLParam(-40, -300));
  app_.updateCount = 1;
  Message(wm::MouseMove, 0, platform::MakeLParam(2000, 100));
  std::vector<uint8_t> file = Header(2, Bytes({0, 0, 0, 0}), 2);
  Append(file, std::vector<uint8_t>(app_.demoBuffer.Data(),
                                    app_.demoBuffer.Data() + app_.demoBuffer.SizeInBytes()));
  // The recording left the demo mouse at 2000,100; Play() puts it back to 0,0 before the first
  // event.
  Play(file);
  PlayTo(0);
  EXPECT_EQ(app_.widgetManager->lastMouseX, -40);
  EXPECT_EQ(app_.widgetManager->lastMouseY, -300);
  PlayTo(1);
  EXPECT_EQ(app_.widgetManager->lastMouseX, 2000);
  EXPECT_EQ(app_.widgetManager->lastMouseY, 100);
  EXPECT_EQ(app_.demoMouseX, 2000);
}

TEST_F(DemoTest, AVersionOneFileWithoutMarkersPlays) {
  // Version 1 makes Header() leave the marker block out, so the reader must not look for one.
  std::vector<uint8_t> file = Header(1, {}, 3);
  Buffer events;
  events.WriteBits(2, 4);  // at update 2
  events.WriteBits(0, 1);
  events.WriteBits(3, 5);  // key down
  events.WriteBits(65, 8);
  Append(file, std::vector<uint8_t>(events.Data(), events.Data() + events.SizeInBytes()));
  Play(file);
  EXPECT_TRUE(app_.demoMarkers.empty());
  EXPECT_EQ(app_.demoLength, 3);
  // The event waits for its own tick: nothing has arrived at update 1, and running on to 3 passes
  // update 2, where it is due.
  PlayTo(1);
  EXPECT_TRUE(widget_.log.empty());
  PlayTo(3);
  EXPECT_EQ(widget_.log, std::vector<std::string>{"key 65"});
}

TEST_F(DemoTest, BadFilesAreRefusedWithTheirTexts) {
  std::vector<uint8_t> wrongSignature = Header(2, Bytes({0, 0, 0, 0}), 1);
  wrongSignature[0] = 0x79;
  // Gives the file a byte of events. A file without any is refused too, with the same text, so
  // this leaves the signature as the one reason for the refusal.
  wrongSignature.push_back(0);
  std::vector<uint8_t> foreign = Header(2, Bytes({0, 0, 0, 0}), 1);
  // Offset 16 is the last character of the version text, which turns "1.0" into "1.1".
  foreign[16] = '1';  // "1.1"
  foreign.push_back(0);
  // The block claims a marker it does not hold.
  std::vector<uint8_t> truncatedMarkers = Header(2, Bytes({1, 0, 0, 0}), 1);
  truncatedMarkers.push_back(0);
  std::vector<uint8_t> longBlock = Header(2, Bytes({0, 0, 0, 0}), 1);
  // Offset 17 is the low byte of the block length. The block would need 40 bytes, but only 8
  // follow the field.
  longBlock[17] = 40;  // longer than the rest of the file
  const std::vector<uint8_t> noEvents = Header(2, Bytes({0, 0, 0, 0}), 1);
  // Nothing is read from this path; ReadDemoBytes() gets its content from the caller and uses the
  // name in its texts.
  app_.demoFileName = folder_ / "old.dmo";
  const std::string invalid = "Invalid demo file: " + app_.demoFileName + ".";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string text;
  } cases[] = {
      {"signature", wrongSignature, invalid},
      {"version", foreign, "The demo file " + app_.demoFileName + " appears to be for '1.1'"},
      {"markers", truncatedMarkers, invalid},
      {"block", longBlock, invalid},
      {"no events", noEvents, invalid},
      {"empty", {}, invalid},
      {"header only", Bytes({0x78, 0xEF, 0xBE, 0x42, 2, 0}), invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(app_.ReadDemoBytes(c.bytes.data(), c.bytes.size(), error));
    EXPECT_EQ(error, c.text);
  }
  // A file that is not there has a text of its own, apart from one that is there and cannot be
  // used.
  app_.demoFileName = folder_ / "missing.dmo";
  std::string error;
  EXPECT_FALSE(app_.ReadDemoFile(error));
  EXPECT_EQ(error, "Demo file not found: " + app_.demoFileName);
}

TEST_F(DemoTest, ABadDemoEndsTheStartWithExitCodeOne) {
  // In this style the test program is started again for the child process, which runs this test
  // anew up to the statement, instead of forking a process that may have threads.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const std::string path = folder_ / "bad.dmo";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // Any content without the signature will do; the start must end at the header.
  std::fputs("not a demo", file);
  std::fclose(file);
  // StartUp() has to end the process itself, as returning from the statement fails the test. The
  // pattern is looked for in what the child writes to stderr, and the responder answers the
  // message box so that the child does not wait for a user.
  EXPECT_EXIT(
      {
        platform::headless::ScopedHeadlessWindows windows;
        platform::test_support::TempFolder runtime("runtime");
        platform::test_support::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.Path());
        platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return 1; });
        QuibAppBase app;
        app.productName = "DemoExit" + std::to_string(::getpid());
        app.commandLine = "game -play -demofile=" + path;
        app.StartUp();
      },
      testing::ExitedWithCode(1), "Invalid demo file: .*bad\\.dmo");
}

TEST_F(DemoTest, RecordedDataReplaysInsteadOfTheMachine) {
  platform::SetUserRegistryFile(folder_ / "registry.dat");
  app_.registryKey = "Maker\\Game";
  // From here on each call adds its answer to the demo. The replay below makes its calls in this
  // same order, because each one takes the next record.
  app_.recording = true;
  ASSERT_TRUE(app_.RegistryWriteInteger("Value", 42));
  int value = 0;
  ASSERT_TRUE(app_.RegistryReadInteger("Value", value));
  std::string text = "from the clipboard";
  app_.DemoSyncString(text);
  bool verdict = true;
  app_.DemoSyncBool(verdict);
  char big[8] = "1234567";
  // Eight bytes, the seven digits and the closing zero; the replay later offers a buffer of half
  // that size.
  ASSERT_TRUE(app_.RegistryWrite("Big", platform::kRegBinary, big, 8));
  uint32_t size = 8;
  ASSERT_TRUE(app_.RegistryRead("Big", nullptr, big, &size));
  // The key comes after all the recorded answers, so it can play back properly only if each of
  // them was consumed to its last bit.
  app_.updateCount = 1;
  Message(wm::KeyDown, 'Z');
  std::vector<uint8_t> file = Header(2, Bytes({0, 0, 0, 0}), 2);
  Append(file, std::vector<uint8_t>(app_.demoBuffer.Data(),
                                    app_.demoBuffer.Data() + app_.demoBuffer.SizeInBytes()));

  // The machine changes; the replay still gives the recorded answers.
  uint32_t other = 7;
  ASSERT_EQ(platform::UserRegistry().SetValue("SOFTWARE\\Maker\\Game", "Value", platform::kRegDword,
                                              &other, 4),
            platform::RegistryStatus::Ok);
  // With the whole tree gone a real read would find nothing, and a real write would create the key
  // again, which the replay is checked for.
  ASSERT_EQ(platform::UserRegistry().DeleteKey("SOFTWARE"), platform::RegistryStatus::Ok);
  Play(file);
  EXPECT_TRUE(app_.RegistryWriteInteger("Value", 1));  // the recorded result, nothing written
  EXPECT_FALSE(platform::UserRegistry().KeyExists("SOFTWARE\\Maker\\Game"));
  value = 0;
  EXPECT_TRUE(app_.RegistryReadInteger("Value", value));
  EXPECT_EQ(value, 42);
  text = "changed";
  app_.DemoSyncString(text);
  EXPECT_EQ(text, "from the clipboard");
  verdict = false;
  app_.DemoSyncBool(verdict);
  EXPECT_TRUE(verdict);
  // The recording used RegistryWrite() here. A write leaves just its result in the demo, so either
  // write call can take it up, and the type and value passed do not matter.
  EXPECT_TRUE(app_.RegistryWriteInteger("Big", 1));
  // A buffer too small for the recorded bytes fails and still consumes them.
  char small[4] = {};
  size = 4;
  EXPECT_FALSE(app_.RegistryRead("Big", nullptr, small, &size));
  // The size tells how much room was needed, even though the read failed.
  EXPECT_EQ(size, 8u);
  PlayTo(2);
  EXPECT_EQ(widget_.log, std::vector<std::string>{"key 90"});
  // After the window was closed nothing more is consumed.
  app_.closedByWindowMessage = true;
  // A read now reports failure and a write reports success, without a record for either.
  EXPECT_FALSE(app_.RegistryReadInteger("Value", value));
  EXPECT_TRUE(app_.RegistryWriteInteger("Value", 1));
  platform::SetUserRegistryFile("");
}

TEST_F(DemoTest, FileReadsAreRecordedAndReplayed) {
  const std::string path = folder_ / "data.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  std::fclose(f);
  app_.recording = true;
  Buffer out;
  ASSERT_TRUE(app_.ReadBufferFromFile(path, out, false));
  EXPECT_EQ(out.SizeInBytes(), 3);
  // A failed read is recorded as well, so the replay fails at the same place instead of trying the
  // disk.
  EXPECT_FALSE(app_.ReadBufferFromFile(folder_ / "missing.bin", out, false));
  // The third argument leaves the demo out of it, so the replay below has two reads to answer, not
  // three.
  ASSERT_TRUE(app_.ReadBufferFromFile(path, out, true));  // bypassed: not recorded
  std::vector<uint8_t> file = Header(2, Bytes({0, 0, 0, 0}), 1);
  Append(file, std::vector<uint8_t>(app_.demoBuffer.Data(),
                                    app_.demoBuffer.Data() + app_.demoBuffer.SizeInBytes()));
  // With the file gone, the bytes "abc" can come from the demo alone.
  std::remove(path.c_str());
  Play(file);
  Buffer replayed;
  ASSERT_TRUE(app_.ReadBufferFromFile(path, replayed, false));
  ASSERT_EQ(replayed.SizeInBytes(), 3);
  EXPECT_EQ(replayed.Data()[2], 'c');
  EXPECT_TRUE(app_.ReadBufferFromFile(folder_ / "missing.bin", replayed, false) == false);
}

// Starts each test with a demo of 20000 updates playing and one marker, "Boss", at update 10000
// (0x2710, stored as 10 27 00 00).
class PlaybackKeysTest : public DemoTest {
 protected:
  PlaybackKeysTest() : clock_(5000) {
    // The base class builds the application before clock_ exists, so its draw times are set by
    // hand rather than left from another clock.
    app_.lastDrawTime = 0;
    app_.nextDrawTime = 0;
    std::vector<uint8_t> file =
        Header(2, Bytes({1, 0, 0, 0, 4, 0, 'B', 'o', 's', 's', 0x10, 0x27, 0, 0}), 20000);
    // A demo without events would be refused; a filler satisfies the reader and brings no input
    // into the tests.
    Buffer event;  // one event: a filler at update 0
    event.WriteBits(0, 4);
    event.WriteBits(0, 1);
    event.WriteBits(31, 5);
    Append(file, std::vector<uint8_t>(event.Data(), event.Data() + event.SizeInBytes()));
    Play(file);
  }
  test::ScopedVirtualClock clock_;
};

// Single step is a fast forward whose target is one update away: a single UpdateTimed() goes from
// 5 to 6 and draws once.
TEST_F(PlaybackKeysTest, NAdvancesExactlyOneUpdateAndDrawsIt) {
  PlayTo(5);
  const int draws = app_.drawCount;
  // The key N.
  app_.fastForwardTarget = app_.updateCount + 1;
  app_.singleStep = true;
  app_.UpdateTimed(false);
  EXPECT_EQ(app_.updateCount, 6);
  EXPECT_EQ(app_.drawCount, draws + 1);
}

TEST_F(PlaybackKeysTest, FastForwardRunsToTheTargetMutedAndUnmutesThere) {
  app_.fastForwardTarget = 300;
  // The loop stops at 300 or beyond, so the equality after it also shows that the target is not
  // overrun.
  for (int guard = 0; guard < 1000 && app_.updateCount < 300; ++guard) {
    app_.PlayDemoInput();
    app_.UpdateTimed(false);
  }
  EXPECT_EQ(app_.updateCount, 300);
  EXPECT_FALSE(app_.mutedForFastForward);
  // Muting is counted, so the count must be back at 0 and not just the flag cleared.
  EXPECT_EQ(app_.muteCount, 0);
}

TEST_F(PlaybackKeysTest, JumpToTimeTakesTheTypedTimeAndKeepsIt) {
  platform::SetUserRegistryFile(folder_ / "registry.dat");
  app_.registryKey = "Maker\\Game";
  std::vector<std::string> shown;
  // The responder refers to the local list, so the earlier one must be put back before the test
  // returns.
  auto previous = platform::SetModalDialogResponder([&](const platform::ModalDialogRequest& r) {
    shown.push_back(r.caption + "|" + r.text);
    platform::ModalDialogAnswer answer;
    answer.accepted = true;
    answer.text = "1:30";
    return answer;
  });
  app_.ShowJumpToTimeDialog();
  // 91 seconds before the end: t = 90, plus one second.
  EXPECT_EQ(app_.fastForwardTarget, 20000 - 9100);
  app_.ShowJumpToTimeDialog();
  // The first dialog opens empty and the second with the time typed before.
  EXPECT_EQ(shown, (std::vector<std::string>{"Jump To Time|", "Jump To Time|1:30"}));
  platform::SetModalDialogResponder(previous);
  platform::SetUserRegistryFile("");
}

TEST_F(PlaybackKeysTest, TheMarkerListJumpsToThePickedMarker) {
  std::vector<std::string> lines;
  auto previous = platform::SetModalDialogResponder([&](const platform::ModalDialogRequest& r) {
    lines = r.lines;
    platform::ModalDialogAnswer answer;
    answer.accepted = true;
    answer.line = 0;
    return answer;
  });
  app_.ShowDemoMarkerList();
  // 10000 updates of 10 ms before the end of 20000.
  EXPECT_EQ(lines, std::vector<std::string>{"Boss (00:01:40)"});
  EXPECT_EQ(app_.fastForwardTarget, 10000);
  platform::SetModalDialogResponder(previous);
}

TEST_F(PlaybackKeysTest, SoundTogglesOffAndBack) {
  app_.ToggleDemoSound();
  EXPECT_EQ(app_.musicVolume, 0.0);
  EXPECT_EQ(app_.sfxVolume, 0.0);
  app_.ToggleDemoSound();
  EXPECT_DOUBLE_EQ(app_.musicVolume, 0.85);
  EXPECT_DOUBLE_EQ(app_.sfxVolume, 0.85);
}

}  // namespace
}  // namespace Quib
