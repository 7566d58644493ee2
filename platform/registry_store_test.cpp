#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/start_gate.h"
#include "platform/testing/captured_warnings.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

uint32_t DwordOf(const RegistryStore& store, const std::string& key, const std::string& name) {
  uint32_t value = 0;
  uint32_t size = sizeof(value);
  uint32_t type = 0;
  EXPECT_EQ(store.QueryValue(key, name, &type, &value, &size), RegistryStatus::Ok);
  EXPECT_EQ(type, kRegDword);
  return value;
}

class RegistryStoreTest : public testing::Test {
 protected:
  test_support::TempFolder folder_{"registry"};
  std::string file_ = folder_ / "config/velmora/registry.dat";
};

TEST_F(RegistryStoreTest, ValuesOfEachTypeSurviveANewStore) {
  {
    RegistryStore store(file_);
    const uint32_t dword = 85;
    const std::string text = "1:30";
    const uint8_t blob[] = {0, 1, 2, 0xFF};
    EXPECT_EQ(store.SetValue("SOFTWARE\\Maker\\Game", "MusicVolume", kRegDword, &dword, 4),
              RegistryStatus::Ok);
    EXPECT_EQ(store.SetValue("SOFTWARE\\Maker\\Game", "DemoJumpTime", kRegString, text.data(),
                             static_cast<uint32_t>(text.size())),
              RegistryStatus::Ok);
    EXPECT_EQ(store.SetValue("SOFTWARE/Maker/Game/Test3D", "Blob", kRegBinary, blob, 4),
              RegistryStatus::Ok);
  }
  RegistryStore again(file_);
  // Names and paths match without regard to case, with either separator.
  EXPECT_EQ(DwordOf(again, "software\\maker\\GAME\\", "musicvolume"), 85u);
  char text[16] = {};
  uint32_t size = sizeof(text);
  uint32_t type = 0;
  ASSERT_EQ(again.QueryValue("SOFTWARE\\Maker\\Game", "DemoJumpTime", &type, text, &size),
            RegistryStatus::Ok);
  EXPECT_EQ(type, kRegString);
  EXPECT_EQ(std::string(text, size), "1:30");
  uint8_t blob[4] = {};
  size = 4;
  ASSERT_EQ(again.QueryValue("SOFTWARE\\Maker\\Game\\Test3D", "Blob", &type, blob, &size),
            RegistryStatus::Ok);
  EXPECT_EQ(type, kRegBinary);
  EXPECT_EQ(blob[3], 0xFF);
  // Every key above a value's key exists too.
  EXPECT_TRUE(again.KeyExists("SOFTWARE\\Maker"));
  EXPECT_EQ(again.SubkeyNames("SOFTWARE\\Maker\\Game"), std::vector<std::string>{"Test3D"});
}

TEST_F(RegistryStoreTest, QueryReportsTheNeededSizeWhenTheBufferIsTooSmall) {
  RegistryStore store(file_);
  const std::string text = "a longer text";
  ASSERT_EQ(store.SetValue("K", "V", kRegString, text.data(), static_cast<uint32_t>(text.size())),
            RegistryStatus::Ok);
  char small[4] = {'x', 'x', 'x', 'x'};
  uint32_t size = sizeof(small);
  EXPECT_EQ(store.QueryValue("K", "V", nullptr, small, &size), RegistryStatus::MoreData);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(small[0], 'x');
  size = 0;
  EXPECT_EQ(store.QueryValue("K", "V", nullptr, nullptr, &size), RegistryStatus::Ok);
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(store.QueryValue("K", "Missing", nullptr, nullptr, &size),
            RegistryStatus::ValueNotFound);
  EXPECT_EQ(store.QueryValue("Nowhere", "V", nullptr, nullptr, &size), RegistryStatus::KeyNotFound);
}

TEST_F(RegistryStoreTest, DeletedValuesAndKeysStayDeleted) {
  {
    RegistryStore store(file_);
    const uint32_t one = 1;
    ASSERT_EQ(store.SetValue("A\\B", "Is3D", kRegDword, &one, 4), RegistryStatus::Ok);
    ASSERT_EQ(store.SetValue("A\\B\\C", "X", kRegDword, &one, 4), RegistryStatus::Ok);
    ASSERT_EQ(store.SetValue("A\\BC", "Y", kRegDword, &one, 4), RegistryStatus::Ok);
    EXPECT_EQ(store.DeleteValue("A\\B", "is3d"), RegistryStatus::Ok);
    EXPECT_EQ(store.DeleteValue("A\\B", "is3d"), RegistryStatus::ValueNotFound);
    EXPECT_EQ(store.DeleteKey("a\\b"), RegistryStatus::Ok);
  }
  RegistryStore again(file_);
  EXPECT_FALSE(again.KeyExists("A\\B"));
  EXPECT_FALSE(again.KeyExists("A\\B\\C"));
  EXPECT_EQ(DwordOf(again, "A\\BC", "Y"), 1u);  // a sibling with a longer name stays
}

TEST_F(RegistryStoreTest, DamagedFilesGiveDefaultsAndAreKeptAside) {
  const uint32_t value = 7;
  {
    RegistryStore store(file_);
    ASSERT_EQ(store.SetValue("K", "V", kRegDword, &value, 4), RegistryStatus::Ok);
  }
  const std::string good = ReadAll(file_);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x20;
  const Case cases[] = {
      {"empty", ""},
      {"text", "MusicVolume=85\n"},
      {"truncated", good.substr(0, good.size() - 3)},
      {"one byte changed", flipped},
      {"trailing bytes", good + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(file_, c.bytes);
    test_support::CapturedWarnings warnings;
    RegistryStore store(file_);
    uint32_t size = 4;
    EXPECT_EQ(store.QueryValue("K", "V", nullptr, nullptr, &size), RegistryStatus::KeyNotFound);
    const std::string aside = store.DamagedCopy();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadAll(aside), c.bytes);
    EXPECT_TRUE(warnings.Contains("damaged"));
    EXPECT_FALSE(Exists(file_));
    // The store works on: the next write makes a fresh file.
    EXPECT_EQ(store.SetValue("K", "V", kRegDword, &value, 4), RegistryStatus::Ok);
    EXPECT_EQ(DwordOf(RegistryStore(file_), "K", "V"), 7u);
    std::remove(aside.c_str());
  }
}

// While the player's writes are held (a start not yet accepted) nothing
// reaches the disk: changes are answered from memory, a damaged file stays
// where it is and leftovers are not swept. Released, the changes are written
// and the damaged file is kept aside; dropped, they are forgotten.
TEST_F(RegistryStoreTest, HeldWritesReachTheFileOnlyOnceReleased) {
  const uint32_t value = 7;
  const std::string leftover = file_ + kTemporaryMark + "a1b2c3";
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "released" : "dropped");
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
    WriteAll(file_, "no store at all");
    WriteAll(leftover, "cut short");
    RegistryStore store(file_);
    HoldPlayerWrites();
    EXPECT_EQ(store.SetValue("K", "V", kRegDword, &value, 4), RegistryStatus::Ok);
    {
      RegistryStore::Batch batch(store);
      EXPECT_EQ(store.SetValue("K", "W", kRegDword, &value, 4), RegistryStatus::Ok);
    }
    EXPECT_EQ(store.RemoveLeftovers(), 0);
    EXPECT_EQ(DwordOf(store, "K", "V"), 7u);
    EXPECT_EQ(ReadAll(file_), "no store at all");
    EXPECT_TRUE(Exists(leftover));
    EXPECT_EQ(store.DamagedCopy(), "");
    ReleasePlayerWrites();
    if (released) {
      EXPECT_EQ(store.WriteHeld(), RegistryStatus::Ok);
      EXPECT_EQ(ReadAll(store.DamagedCopy()), "no store at all");
      EXPECT_EQ(DwordOf(RegistryStore(file_), "K", "W"), 7u);
      std::remove(store.DamagedCopy().c_str());
    } else {
      store.DropHeld();
      EXPECT_EQ(ReadAll(file_), "no store at all");
      EXPECT_EQ(store.WriteCount(), 0u);
    }
    std::remove(file_.c_str());
  }
  std::remove(leftover.c_str());
}

// A store far larger than one the program writes (a sparse 4 GiB file) is
// refused before it is read, kept aside by a move and told once; the store
// never writes such a file itself.
TEST_F(RegistryStoreTest, AFarTooLargeFileIsKeptAsideUnreadAndNeverWritten) {
  const uint32_t value = 7;
  {
    RegistryStore store(file_);
    ASSERT_EQ(store.SetValue("K", "V", kRegDword, &value, 4), RegistryStatus::Ok);
  }
  const uint64_t huge = uint64_t{4} << 30;
  ASSERT_EQ(::truncate(file_.c_str(), static_cast<off_t>(huge)), 0);
  test_support::CapturedWarnings warnings;
  RegistryStore store(file_);
  uint32_t size = 4;
  EXPECT_EQ(store.QueryValue("K", "V", nullptr, nullptr, &size), RegistryStatus::KeyNotFound);
  EXPECT_TRUE(warnings.Contains("far larger"));
  const std::string aside = store.TakeDamagedCopy();
  ASSERT_EQ(aside, file_ + ".damaged");
  EXPECT_TRUE(store.TakeDamagedCopy().empty());
  EXPECT_EQ(std::filesystem::file_size(aside), huge);
  EXPECT_EQ(store.SetValue("K", "V", kRegDword, &value, 4), RegistryStatus::Ok);
  const std::string written = ReadAll(file_);
  const std::vector<uint8_t> large(2u << 20, 1);
  EXPECT_EQ(store.SetValue("K", "Large", kRegBinary, large.data(),
                           static_cast<uint32_t>(large.size())),
            RegistryStatus::WriteFailed);
  EXPECT_EQ(ReadAll(file_), written);
}

TEST_F(RegistryStoreTest, AFailedWriteChangesNothing) {
  RegistryStore store(file_);
  const uint32_t one = 1;
  const uint32_t two = 2;
  ASSERT_EQ(store.SetValue("K", "V", kRegDword, &one, 4), RegistryStatus::Ok);
  // A folder in the file's place: the rename cannot replace it.
  const std::string blocked = folder_ / "blocked";
  ASSERT_EQ(::mkdir(blocked.c_str(), 0777), 0);
  RegistryStore other(blocked);
  test_support::CapturedWarnings warnings;
  EXPECT_EQ(other.SetValue("K", "V", kRegDword, &two, 4), RegistryStatus::WriteFailed);
  // Told once, with what stands there: the settings are not kept.
  ASSERT_EQ(warnings.Texts().size(), 1u);
  EXPECT_TRUE(warnings.Contains("is a folder")) << warnings.Texts().front();
  EXPECT_TRUE(warnings.Contains("are not kept"));
  uint32_t size = 4;
  EXPECT_EQ(other.QueryValue("K", "V", nullptr, nullptr, &size), RegistryStatus::KeyNotFound);
  EXPECT_EQ(DwordOf(store, "K", "V"), 1u);
}

TEST_F(RegistryStoreTest, AFileThatCouldNotBeReadIsNeverReplacedWithoutItsSettings) {
  const uint32_t values[] = {1, 2, 3};
  {
    RegistryStore store(file_);
    for (uint32_t v : values)
      ASSERT_EQ(store.SetValue("K", "V" + std::to_string(v), kRegDword, &v, 4), RegistryStatus::Ok);
  }
  const std::string before = ReadAll(file_);
  const uint32_t added = 4;
  struct Case {
    const char* what;
    int failedReads;  // the first read is the store's first use, the next the write's
    bool keptAside;
  };
  const Case cases[] = {
      {"unreadable at first use only: the write takes the file in", 1, false},
      {"unreadable at the write too: the file is put aside", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(file_, before);
    test_support::CapturedWarnings warnings;
    InjectRegistryReadFailure(c.failedReads);
    RegistryStore store(file_);
    uint32_t size = 4;
    EXPECT_EQ(store.QueryValue("K", "V1", nullptr, nullptr, &size), RegistryStatus::KeyNotFound);
    ASSERT_EQ(store.SetValue("K", "V4", kRegDword, &added, 4), RegistryStatus::Ok);
    RegistryStore after(file_);
    EXPECT_EQ(DwordOf(after, "K", "V4"), 4u);
    const std::string aside = file_ + ".unreadable";
    if (c.keptAside) {
      EXPECT_EQ(ReadAll(aside), before);
      EXPECT_TRUE(warnings.Contains("kept as"));
      std::remove(aside.c_str());
    } else {
      EXPECT_FALSE(Exists(aside));
      for (uint32_t v : values) EXPECT_EQ(DwordOf(after, "K", "V" + std::to_string(v)), v);
    }
  }
  InjectRegistryReadFailure(0);
}

// What the program does not make standing at the store's name (a pipe, a
// link to a device or to nothing, a folder): never waited on, never
// replaced nor moved, and why the settings cannot be kept is answered once.
TEST_F(RegistryStoreTest, WhatTheProgramDidNotMakeIsLeftAloneAndToldOnce) {
  const std::string other = folder_ / "other.dat";
  WriteAll(other, "kept");
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* told;
  };
  const Case cases[] = {
      {"pipe", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); }, "is a pipe"},
      {"link to a device",
       [&] { std::filesystem::create_symlink("/dev/zero", file_); }, "is a link"},
      {"link to nothing", [&] { std::filesystem::create_symlink(other + ".none", file_); },
       "is a link"},
      {"link to a folder", [&] { std::filesystem::create_symlink(folder_.Path(), file_); },
       "is a link"},
      {"folder", [&] { std::filesystem::create_directories(file_ + "/inside"); }, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_ / "config");
    std::filesystem::create_directories(folder_ / "config/velmora");
    c.make();
    struct stat before {};
    ASSERT_EQ(::lstat(file_.c_str(), &before), 0);
    test_support::CapturedWarnings warnings;
    RegistryStore store(file_);
    const uint32_t one = 1;
    EXPECT_EQ(store.SetValue("K", "V", kRegDword, &one, 4), RegistryStatus::WriteFailed);
    struct stat after {};
    ASSERT_EQ(::lstat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_ino, before.st_ino);
    const std::string fault = store.TakeWriteFault();
    EXPECT_NE(fault.find(std::string("\"registry.dat\" there ") + c.told), std::string::npos)
        << fault;
    EXPECT_NE(fault.find("it is left as it is"), std::string::npos) << fault;
    EXPECT_EQ(store.TakeWriteFault(), "");
    EXPECT_TRUE(store.TakeDamagedCopy().empty());
    for (const char* aside : {".damaged", ".unreadable"}) EXPECT_FALSE(Exists(file_ + aside));
  }
  EXPECT_EQ(ReadAll(other), "kept");
  EXPECT_FALSE(Exists(other + ".none"));
}

// The store as a link to the player's own file elsewhere (a dotfiles
// manager's set-up): read through, written by replacing that file in its
// own folder, the link kept; a cut write's leftovers beside it are swept.
TEST_F(RegistryStoreTest, ALinkToThePlayersOwnFileIsReadAndWrittenThrough) {
  const std::string dotfiles = folder_ / "dotfiles";
  const std::string own = dotfiles + "/registry.dat";
  const uint32_t one = 1, two = 2;
  ASSERT_EQ(RegistryStore(own).SetValue("K", "V", kRegDword, &one, 4), RegistryStatus::Ok);
  std::filesystem::create_directories(folder_ / "config/velmora");
  std::filesystem::create_symlink(own, file_);
  WriteAll(dotfiles + "/registry.dat" + kTemporaryMark + "q1W2e3", "cut");
  WriteAll(dotfiles + "/registry.dat" + kTemporaryMark + "000tmp", "cut");
  WriteAll(dotfiles + "/registry.dat.q1W2e3", "the player's");
  RegistryStore store(file_);
  EXPECT_EQ(store.RemoveLeftovers(), 2);
  EXPECT_EQ(DwordOf(store, "K", "V"), 1u);
  EXPECT_EQ(store.SetValue("K", "V", kRegDword, &two, 4), RegistryStatus::Ok);
  EXPECT_EQ(store.TakeWriteFault(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(file_));
  EXPECT_EQ(DwordOf(RegistryStore(own), "K", "V"), 2u);
  for (const std::string& folder : {dotfiles, folder_ / "config/velmora"}) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"registry.dat", "registry.dat.lock"};
    if (folder == dotfiles) expected.push_back("registry.dat.q1W2e3");
    EXPECT_EQ(names, expected) << folder;
  }
}

// A store that cannot be read is answered as such once, with the reason.
TEST_F(RegistryStoreTest, AStoreThatCannotBeReadIsAnsweredOnce) {
  const uint32_t one = 1;
  ASSERT_EQ(RegistryStore(file_).SetValue("K", "V", kRegDword, &one, 4), RegistryStatus::Ok);
  test_support::CapturedWarnings warnings;
  InjectRegistryReadFailure(1);
  RegistryStore store(file_);
  EXPECT_EQ(store.TakeReadFault(), std::strerror(EIO));
  EXPECT_EQ(store.TakeReadFault(), "");
  InjectRegistryReadFailure(0);
}

TEST_F(RegistryStoreTest, TwoProgramsSharingTheFileKeepEachOthersChanges) {
  // Both read the file before either writes, as two programs started together.
  RegistryStore first(file_);
  RegistryStore second(file_);
  EXPECT_FALSE(first.KeyExists("K"));
  EXPECT_FALSE(second.KeyExists("K"));
  const uint32_t a = 1, b = 2;
  ASSERT_EQ(first.SetValue("K", "First", kRegDword, &a, 4), RegistryStatus::Ok);
  ASSERT_EQ(second.SetValue("K", "Second", kRegDword, &b, 4), RegistryStatus::Ok);
  ASSERT_EQ(first.DeleteValue("K", "Second"), RegistryStatus::Ok);  // sees the other's value
  ASSERT_EQ(second.SetValue("K", "Second", kRegDword, &b, 4), RegistryStatus::Ok);
  RegistryStore after(file_);
  EXPECT_EQ(DwordOf(after, "K", "First"), 1u);
  EXPECT_EQ(DwordOf(after, "K", "Second"), 2u);

  // Two processes writing at once: every value of both is there at the end.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const std::string who = child == 0 ? "C" : "P";
  {
    RegistryStore store(file_);
    for (uint32_t n = 0; n < 40; ++n)
      if (store.SetValue("Race", who + std::to_string(n), kRegDword, &n, 4) != RegistryStatus::Ok &&
          child == 0)
        ::_exit(3);
  }
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  RegistryStore raced(file_);
  EXPECT_EQ(raced.ValueNames("Race").size(), 80u);
}

// A value set to what the file holds writes nothing; the changes of a batch
// are seen at once and reach the file in one write at its end, on top of
// what another program wrote meanwhile.
TEST_F(RegistryStoreTest, ABatchWritesOnceAndAnUnchangedValueNotAtAll) {
  RegistryStore store(file_);
  RegistryStore other(file_);
  const uint32_t one = 1, two = 2;
  ASSERT_EQ(store.SetValue("K", "A", kRegDword, &one, 4), RegistryStatus::Ok);
  EXPECT_EQ(store.WriteCount(), 1u);
  ASSERT_EQ(store.SetValue("k", "A", kRegDword, &one, 4), RegistryStatus::Ok);
  EXPECT_EQ(store.WriteCount(), 1u) << "the same value again";
  ASSERT_EQ(store.SetValue("K", "A", kRegBinary, &one, 4), RegistryStatus::Ok);
  EXPECT_EQ(store.WriteCount(), 2u) << "another type";
  ASSERT_EQ(store.SetValue("K", "A", kRegDword, &one, 4), RegistryStatus::Ok);

  {
    RegistryStore::Batch batch(store);
    for (const char* name : {"A", "B", "C"})
      ASSERT_EQ(store.SetValue("K", name, kRegDword, &two, 4), RegistryStatus::Ok);
    ASSERT_EQ(store.DeleteValue("K", "C"), RegistryStatus::Ok);
    EXPECT_EQ(DwordOf(store, "K", "B"), 2u) << "seen before the batch ends";
    ASSERT_EQ(other.SetValue("K", "Other", kRegDword, &one, 4), RegistryStatus::Ok);
    EXPECT_EQ(store.WriteCount(), 3u);
    EXPECT_EQ(DwordOf(RegistryStore(file_), "K", "A"), 1u) << "the file as before";
  }
  EXPECT_EQ(store.WriteCount(), 4u);
  RegistryStore after(file_);
  EXPECT_EQ(DwordOf(after, "K", "A"), 2u);
  EXPECT_EQ(DwordOf(after, "K", "B"), 2u);
  EXPECT_EQ(DwordOf(after, "K", "Other"), 1u);
  EXPECT_EQ(after.ValueNames("K").size(), 3u);

  // The same values again, in a batch or not: the file is left as it is.
  struct stat written {};
  ASSERT_EQ(::stat(file_.c_str(), &written), 0);
  {
    RegistryStore::Batch batch(store);
    for (const char* name : {"A", "B"})
      ASSERT_EQ(store.SetValue("K", name, kRegDword, &two, 4), RegistryStatus::Ok);
  }
  ASSERT_EQ(store.SetValue("K", "B", kRegDword, &two, 4), RegistryStatus::Ok);
  EXPECT_EQ(store.WriteCount(), 4u);
  struct stat now {};
  ASSERT_EQ(::stat(file_.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, written.st_ino) << "the same file";
}

TEST_F(RegistryStoreTest, AWriterKilledMidWriteLeavesAReadableStore) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    RegistryStore store(file_);
    const std::string padding(4096, 'p');
    for (uint32_t n = 1;; ++n) {
      (void)store.SetValue("K", "Padding", kRegBinary, padding.data(), 4096);
      if (store.SetValue("K", "Counter", kRegDword, &n, 4) != RegistryStatus::Ok) ::_exit(3);
      const char tick = 't';
      if (::write(pipe_fds[1], &tick, 1) != 1) ::_exit(4);
    }
  }
  ::close(pipe_fds[1]);
  char tick;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(::read(pipe_fds[0], &tick, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(pipe_fds[0]);
  RegistryStore after(file_);
  EXPECT_GE(DwordOf(after, "K", "Counter"), 20u);
  EXPECT_TRUE(after.DamagedCopy().empty());
}

// What writes cut short left is swept, only files of the store's own name,
// and never a write another program is making (it holds the lock).
TEST_F(RegistryStoreTest, LeftoversOfCutWritesAreSweptUnderTheLock) {
  RegistryStore store(file_);
  const uint32_t one = 1;
  ASSERT_EQ(store.SetValue("K", "V", kRegDword, &one, 4), RegistryStatus::Ok);
  const std::string folder = folder_ / "config/velmora";
  const std::string mark = kTemporaryMark;
  const std::vector<std::string> leftovers = {"registry.dat" + mark + "a1B2c3",
                                              "registry.dat" + mark + "ZZZZZZ",
                                              "registry.dat" + mark + "000000"};
  // The player's copies, and what older runs' forms may have been: no name
  // the program cannot prove it made goes.
  const std::vector<std::string> others = {"registry.dat.lock",
                                           "registry.dat.damaged",
                                           "registry.dat.abc",
                                           "registry.dat.a1B2c3",
                                           "registry.dat.ZZZZZZ",
                                           "registry.dat.tmp",
                                           "registry.dat.backup",
                                           "registry.dat~",
                                           "other.dat" + mark + "a1B2c3",
                                           "registry.dat" + mark + "a1B2c3x"};
  for (const std::string& name : leftovers) WriteAll(folder + "/" + name, "cut");
  for (const std::string& name : others) WriteAll(folder + "/" + name, "kept");

  // A write in progress elsewhere: the sweep waits for it.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    const int fd = ::open((file_ + ".lock").c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(3);
    WriteAll(folder + "/registry.dat" + kTemporaryMark + "Wr1tng", "in progress");
    const char held = 'h';
    if (::write(pipe_fds[1], &held, 1) != 1) ::_exit(4);
    ::usleep(300 * 1000);
    ::unlink((folder + "/registry.dat" + kTemporaryMark + "Wr1tng")
                 .c_str());  // renamed into place, as a write does
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  char held;
  ASSERT_EQ(::read(pipe_fds[0], &held, 1), 1);
  ::close(pipe_fds[0]);
  EXPECT_EQ(store.RemoveLeftovers(), 3);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const std::string& name : leftovers) EXPECT_FALSE(Exists(folder + "/" + name)) << name;
  for (const std::string& name : others) EXPECT_TRUE(Exists(folder + "/" + name)) << name;
  EXPECT_EQ(DwordOf(store, "K", "V"), 1u);
}

// Another program holding the lock past the wait (a copy of the game that
// was suspended mid-change) keeps no change waiting for long: each is
// written without it, which is told once, naming the lock file; nothing is
// swept without it. Once let go, the lock is taken again.
TEST_F(RegistryStoreTest, ALockHeldElsewhereIsWaitedForOnlyAWhile) {
  const std::string lock = file_ + ".lock";
  const std::string leftover = file_ + kTemporaryMark + "a1B2c3";
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
  WriteAll(leftover, "cut");
  // A lock of its own description: held against this process's as well.
  const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  test_support::CapturedWarnings warnings;
  RegistryStore store(file_);
  for (const uint32_t value : {1u, 2u})
    EXPECT_EQ(store.SetValue("K", "V", kRegDword, &value, 4), RegistryStatus::Ok);
  EXPECT_EQ(store.RemoveLeftovers(), 0);
  EXPECT_TRUE(Exists(leftover));
  EXPECT_EQ(DwordOf(RegistryStore(file_), "K", "V"), 2u);
  const std::vector<std::string> told = warnings.Texts();
  EXPECT_EQ(std::count_if(told.begin(), told.end(),
                          [&](const std::string& text) {
                            return text.find("\"" + lock + "\"") != std::string::npos &&
                                   text.find("written without it") != std::string::npos;
                          }),
            1)
      << testing::PrintToString(told);
  ::close(holder);
  EXPECT_EQ(store.RemoveLeftovers(), 1);
  EXPECT_FALSE(Exists(leftover));
}

// A link at the lock's name that leads nowhere is not followed: no file is
// made where it points, and the change is written all the same.
TEST_F(RegistryStoreTest, ALockLinkLeadingNowhereMakesNoFile) {
  const std::string elsewhere = folder_ / "elsewhere/made.lock";
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
  std::filesystem::create_directories(folder_ / "elsewhere");
  std::filesystem::create_symlink(elsewhere, file_ + ".lock");
  test_support::CapturedWarnings warnings;
  RegistryStore store(file_);
  const uint32_t one = 1;
  EXPECT_EQ(store.SetValue("K", "V", kRegDword, &one, 4), RegistryStatus::Ok);
  EXPECT_EQ(DwordOf(RegistryStore(file_), "K", "V"), 1u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(elsewhere)));
  EXPECT_TRUE(std::filesystem::is_symlink(file_ + ".lock"));
}

// What stands at the lock's name. A file (the program's, or a link of the
// player's to one) is the lock, said nothing of. What else the program did
// not make is left as it is, told once naming it, and the store's folder is
// locked in its place: changes are written and cut writes' leftovers swept
// under it, while a write in progress elsewhere still holds them off. A link
// leading nowhere makes no file where it points.
TEST_F(RegistryStoreTest, WhatStandsAtTheLocksNameNeverLeavesTheSettingsUnlocked) {
  const std::string elsewhere = folder_ / "elsewhere/made.lock";
  enum Stands { nothing, earlier_lock, players_link, folder, pipe, device_link, dangling_link };
  const std::pair<Stands, const char*> cases[] = {
      {nothing, "nothing"},
      {earlier_lock, "the lock file of an earlier run"},
      {players_link, "a link of the player's to a file"},
      {folder, "a folder"},
      {pipe, "a pipe"},
      {device_link, "a link to a device"},
      {dangling_link, "a link leading nowhere"},
  };
  for (const auto& [stands, what] : cases) {
    SCOPED_TRACE(what);
    // A store of its own: each name is told once in a process.
    const std::string place = folder_ / ("config" + std::to_string(stands));
    const std::string file = place + "/registry.dat";
    const std::string lock = file + ".lock";
    std::filesystem::remove_all(folder_ / "elsewhere");
    std::filesystem::create_directories(place);
    std::filesystem::create_directories(folder_ / "elsewhere");
    switch (stands) {
      case nothing:
        break;
      case earlier_lock:
        WriteAll(lock, "");
        break;
      case players_link:
        WriteAll(elsewhere, "");
        std::filesystem::create_symlink(elsewhere, lock);
        break;
      case folder:
        std::filesystem::create_directories(lock + "/inside");
        break;
      case pipe:
        ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        break;
      case device_link:
        std::filesystem::create_symlink("/dev/null", lock);
        break;
      case dangling_link:
        std::filesystem::create_symlink(elsewhere, lock);
        break;
    }
    const bool foreign = stands >= folder;
    struct stat was {};
    const bool stood = ::lstat(lock.c_str(), &was) == 0;
    const std::string leftover = file + kTemporaryMark + "a1B2c3";
    WriteAll(leftover, "cut");
    test_support::CapturedWarnings warnings;
    RegistryStore store(file);
    for (const uint32_t value : {1u, 2u})
      EXPECT_EQ(store.SetValue("K", "V", kRegDword, &value, 4), RegistryStatus::Ok);
    EXPECT_EQ(DwordOf(RegistryStore(file), "K", "V"), 2u);

    // Another copy's write in progress, under the same lock: left alone.
    const std::string writing = file + kTemporaryMark + "Wr1tng";
    WriteAll(writing, "in progress");
    const int holder = ::open((foreign ? place : lock).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(store.RemoveLeftovers(), 0);
    EXPECT_TRUE(Exists(writing));
    ::close(holder);
    std::remove(writing.c_str());
    EXPECT_EQ(store.RemoveLeftovers(), 1);
    EXPECT_FALSE(Exists(leftover));

    // What stood there is there as it was; nothing was made through it.
    struct stat now {};
    ASSERT_EQ(::lstat(lock.c_str(), &now), 0);
    if (stood) {
      EXPECT_EQ(now.st_ino, was.st_ino);
      EXPECT_EQ(now.st_mode & S_IFMT, was.st_mode & S_IFMT);
    }
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(elsewhere)),
              stands == players_link);
    const std::vector<std::string> told = warnings.Texts();
    EXPECT_EQ(std::count_if(told.begin(), told.end(),
                            [&](const std::string& text) {
                              return text.find("\"" + lock + "\" cannot be taken") !=
                                     std::string::npos;
                            }),
              foreign ? 1 : 0)
        << testing::PrintToString(told);
  }
}

TEST_F(RegistryStoreTest, TheUserRegistryLivesInTheConfigurationFolder) {
  test_support::ScopedEnv config("XDG_CONFIG_HOME", folder_.Path() + "/cfg");
  EXPECT_EQ(DefaultUserRegistryFile(), folder_.Path() + "/cfg/velmora/registry.dat");
  SetUserRegistryFile("");
  const uint32_t one = 1;
  EXPECT_EQ(UserRegistry().SetValue("K", "V", kRegDword, &one, 4), RegistryStatus::Ok);
  EXPECT_TRUE(Exists(folder_.Path() + "/cfg/velmora/registry.dat"));
  SetUserRegistryFile(file_);
  EXPECT_EQ(UserRegistry().File(), file_);
}

TEST(AtomicFileTest, ReplacesWholeAndLeavesNoTemporaryFiles) {
  test_support::TempFolder folder("atomic");
  const std::string path = folder / "a/b/file.bin";
  ASSERT_TRUE(WriteFileAtomically(path, "old", 3));
  ASSERT_TRUE(WriteFileAtomically(path, "new!", 4));
  EXPECT_EQ(ReadAll(path), "new!");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "a/b")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(folder / "a", "x", 1, &error));  // a folder stands there
  EXPECT_NE(error.find("cannot replace"), std::string::npos);
}

}  // namespace
}  // namespace platform
