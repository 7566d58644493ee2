// The built program over every file from outside that it reads or writes
// (the settings store, the settings file and its kept damaged copy, the
// notices, the log's settings beside the program, a demo to play), each in
// turn a sparse 4 GiB file, a pipe, a link to a device, a folder and a file
// it may not read: it never reads one whole nor waits on it, it ends when
// told to, it replaces nothing it did not make, and the player is told of
// what it keeps them from. As links to the player's own files, all in one
// run, they are read and written through, the links kept.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/app/data_checksums.h"
#include "game/world/damage_notice.h"
#include "game/world/record_file.h"
#include "platform/atomic_file.h"
#include "platform/registry_store.h"
#include "platform/testing/spawned_program.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::Eventually;
using platform::test_support::WaitForEnd;

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put_text(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t times_in(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What stands at a file's name.
enum class Outside { large, pipe, device_link, folder, unreadable };

const char* name_of(Outside kind) {
  switch (kind) {
    case Outside::large:
      return "a sparse 4 GiB file";
    case Outside::pipe:
      return "a pipe";
    case Outside::device_link:
      return "a link to /dev/zero";
    case Outside::folder:
      return "a folder";
    case Outside::unreadable:
      return "a file it may not read";
  }
  return "";
}

void make_outside(Outside kind, const fs::path& path) {
  fs::create_directories(path.parent_path());
  switch (kind) {
    case Outside::large:
      put_text(path, "");
      fs::resize_file(path, std::uintmax_t{4} << 30);
      break;
    case Outside::pipe:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Outside::device_link:
      fs::create_symlink("/dev/zero", path);
      break;
    case Outside::folder:
      fs::create_directories(path / "inside");
      break;
    case Outside::unreadable:
      put_text(path, "the player's own bytes");
      fs::permissions(path, fs::perms::none);
      break;
  }
}

// The program's peak memory in KiB (its VmHWM); -1 once it is gone.
long peak_kib_of(pid_t pid) {
  long peak = -1;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak = std::stol(line.substr(6));
  return peak;
}

const fs::path built_archives(VELMORA_DATA_DIR);

// One run's folders: the program's data, the player's data and settings.
struct Home {
  explicit Home(const fs::path& root) : root(root) {
    fs::create_directories(data);
    // The archives and the list the start checks them against.
    for (const char* file : {"main.pak", "xml.pak", orvan::velmora::data_checksums_file})
      fs::create_symlink(built_archives / file, data / file);
  }
  fs::path root;
  fs::path data = root / "program";
  fs::path product = root / "data/Orvanworks/VelmoraGrand";
  fs::path settings = product / "config/config_user.cfg.xml";
  fs::path store = root / "config/velmora/registry.dat";
  fs::path program = VELMORA_PROGRAM;
  fs::path output = root / "output.txt";

  // Started as a player starts it, headless; as root without the right to
  // read what it may not, as a player's program runs.
  pid_t start(const std::vector<std::string>& arguments = {}) const {
    std::vector<std::string> command = {"-c", "exec \"$@\"", "sh"};
    if (::geteuid() == 0)
      for (const char* part : {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"})
        command.push_back(part);
    for (const std::string& part : {program.string(), std::string("--data"), data.string()})
      command.push_back(part);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return platform::test_support::SpawnProgram(
        "/bin/sh", command,
        {"XDG_DATA_HOME=" + (root / "data").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
         "XDG_RUNTIME_DIR=" + root.string(), "VELMORA_HEADLESS=1"},
        {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS", "DISPLAY",
         "WAYLAND_DISPLAY"},
        output.string());
  }
  std::string log() const { return text_of(product / "velmora.log"); }
  // Up: the player's options were written back.
  bool settings_written() const {
    std::error_code error;
    const auto size = fs::file_size(settings, error);
    return !error && size < (1u << 20) && text_of(settings).find("music_volume") != std::string::npos;
  }
};

// An entry of the folder that is the same thing as `was` (by its inode),
// at the name or, moved aside, at a name that begins with it; empty when
// there is none.
fs::path same_thing(const fs::path& name, const struct stat& was) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(name.parent_path(), error)) {
    const std::string at = entry.path().filename().string();
    struct stat now {};
    if (at.rfind(name.filename().string(), 0) == 0 && ::lstat(entry.path().c_str(), &now) == 0 &&
        now.st_ino == was.st_ino && now.st_dev == was.st_dev &&
        (now.st_mode & S_IFMT) == (was.st_mode & S_IFMT) && now.st_size == was.st_size)
      return entry.path();
  }
  return {};
}

struct OutsideFile {
  const char* name;
  // Where it stands in a run's folders (the program may be moved there).
  std::function<fs::path(Home&)> place;
  // What the player is told of each kind, in the order of `kinds`; empty
  // when nothing is theirs to know (the log's settings are a developer's).
  std::vector<const char*> told;
};

const Outside kinds[] = {Outside::large, Outside::pipe, Outside::device_link, Outside::folder,
                         Outside::unreadable};

TEST(OutsideFilesTest, NoFileFromOutsideIsReadWholeWaitedOnOrReplaced) {
  platform::test_support::TempFolder temp("velmora-outside");
  const OutsideFile files[] = {
      {"the settings store", [](Home& h) { return h.store; },
       {"settings_moved", "write_settings", "write_settings", "write_settings", "read_settings"}},
      {"the settings file", [](Home& h) { return h.settings; },
       {"settings_moved", "write_settings", "write_settings", "write_settings", "settings_moved"}},
      {"the kept damaged settings",
       [](Home& h) {
         // A damaged settings file is compared with what its name holds.
         put_text(h.settings, "<?xml version=\"1.0\"?>\n<root>\n  <options music_volume=\"7");
         return fs::path(h.settings.string() + ".damaged");
       },
       {"settings", "settings", "settings", "settings", "settings"}},
      {"the notices", [](Home& h) { return h.product / "profiles/notices.dat"; },
       {"", "write_notices", "write_notices", "write_notices", ""}},
      {"the log's settings beside the program",
       [](Home& h) {
         fs::create_directories(h.root / "bin");
         fs::create_hard_link(h.program, h.root / "bin/velmora");
         h.program = h.root / "bin/velmora";
         return h.root / "bin/velmora.log.ini";
       },
       {"", "", "", "", ""}},
  };
  for (const OutsideFile& file : files) {
    SCOPED_TRACE(file.name);
    struct Run {
      Outside kind;
      std::string told;
      Home home;
      fs::path at;
      struct stat was;
      pid_t pid;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
      Run run{kinds[k], file.told[k], Home(fs::path(temp.Path()) / std::to_string(k)), {}, {}, -1};
      run.at = file.place(run.home);
      make_outside(run.kind, run.at);
      ASSERT_EQ(::lstat(run.at.c_str(), &run.was), 0);
      run.pid = run.home.start();
      ASSERT_GT(run.pid, 0);
      runs.push_back(std::move(run));
    }
    for (Run& run : runs) {
      SCOPED_TRACE(name_of(run.kind));
      const std::string told = "the player is told: " + run.told + " \"";
      // Up once the player was told, or, with nothing to tell, once the
      // settings were written back.
      const bool up = Eventually(
          [&] {
            return run.told.empty() ? run.home.settings_written()
                                    : run.home.log().find(told) != std::string::npos;
          },
          300);
      const long peak = peak_kib_of(run.pid);
      const auto asked = std::chrono::steady_clock::now();
      kill(run.pid, SIGTERM);
      const int status = WaitForEnd(run.pid, 60);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - asked);
      EXPECT_TRUE(up) << run.home.log() << text_of(run.home.output);
      EXPECT_EQ(status, 0) << text_of(run.home.output);
      std::cout << "[ outside  ] " << file.name << ", " << name_of(run.kind) << ": ended "
                << took.count() << " ms after it was told to, peak " << peak << " KiB\n";
      EXPECT_GT(peak, 0);
      EXPECT_LT(peak, 2L << 20) << "peak KiB";
      // Told once; never in a box nor on the terminal.
      if (!run.told.empty()) {
        EXPECT_EQ(times_in(run.home.log(), told), 1u) << run.home.log();
      }
      EXPECT_EQ(text_of(run.home.output).find("message box"), std::string::npos)
          << text_of(run.home.output);
      // The thing itself is there, unchanged: what the program did not make
      // at its own name, a file it wrote before at most moved aside.
      const fs::path now = same_thing(run.at, run.was);
      EXPECT_FALSE(now.empty()) << run.at << " was replaced";
      if (!S_ISREG(run.was.st_mode)) {
        EXPECT_EQ(now, run.at);
      }
      fs::remove_all(run.home.root);
    }
  }
  // Each of them as a link to the player's own file of its kind in another
  // folder (a dotfiles manager's set-up), all in one run: read through the
  // link and written by replacing the file it leads to, the link kept. The
  // kept damaged settings lead to a copy equal to the damaged settings file:
  // taken as the one kept, no other is made.
  {
    SCOPED_TRACE("a link to the player's own file");
    Home home(fs::path(temp.Path()) / "links");
    const fs::path dotfiles = home.root / "dotfiles";
    fs::create_directories(home.root / "bin");
    fs::create_hard_link(home.program, home.root / "bin/velmora");
    home.program = home.root / "bin/velmora";
    const std::string damaged = "<?xml version=\"1.0\"?>\n<root>\n  <options music_volume=\"7";
    put_text(home.settings, damaged);
    put_text(dotfiles / "config_user.cfg.xml.damaged", damaged);
    put_text(dotfiles / "velmora.log.ini", "[*]\n");
    const std::string key = "SOFTWARE\\Orvanworks\\VelmoraGrand";
    const uint32_t mine = 5;
    ASSERT_EQ(platform::RegistryStore((dotfiles / "registry.dat").string())
                  .SetValue(key, "Mine", platform::kRegDword, &mine, sizeof mine),
              platform::RegistryStatus::Ok);
    using orvan::velmora::DamageNotice;
    const auto notices_in = [&] {
      std::vector<DamageNotice> notices;
      const bool read = orvan::velmora::read_record_file(
          (dotfiles / "notices.dat").string(),
          [&](orvan::io::IStream& in) { orvan::velmora::read_damage_notices(in, notices); });
      return read ? notices : std::vector<DamageNotice>{{"unreadable", "", "", 0}};
    };
    const DamageNotice earlier{"game", "autosave.game.damaged", {}, 0};
    ASSERT_TRUE(orvan::velmora::write_record_file(
        (dotfiles / "notices.dat").string(),
        [&](orvan::io::OStream& out) { orvan::velmora::write_damage_notices(out, {earlier}); }));
    const fs::path links[] = {home.store, home.settings.string() + ".damaged",
                              home.product / "profiles/notices.dat", home.root / "bin/velmora.log.ini"};
    for (const fs::path& link : links) {
      fs::create_directories(link.parent_path());
      fs::create_symlink(dotfiles / link.filename(), link);
    }
    const auto dword = [&](const char* name) {
      platform::RegistryStore read((dotfiles / "registry.dat").string());
      uint32_t value = 0, size = sizeof value;
      return read.QueryValue(key, name, nullptr, &value, &size) == platform::RegistryStatus::Ok
                 ? static_cast<long>(value)
                 : -1L;
    };
    const pid_t pid = home.start();
    ASSERT_GT(pid, 0);
    // The notice an earlier run left is told first: read through its link.
    const std::string told = "the player is told: game \"autosave.game.damaged\"";
    const bool up = Eventually(
        [&] { return dword("InProgress") == 1 && home.log().find(told) != std::string::npos; },
        300);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(pid, 60), 0) << text_of(home.output);
    EXPECT_TRUE(up) << home.log() << text_of(home.output);
    const std::string log = home.log();
    EXPECT_EQ(times_in(log, told), 1u) << log;
    // Read while the start was held and again once accepted: told once.
    EXPECT_EQ(times_in(log, "config_user.cfg.xml\" is damaged"), 1u) << log;
    EXPECT_EQ(log.find("not a file the game made"), std::string::npos) << log;
    EXPECT_EQ(log.find("log settings"), std::string::npos) << log;
    for (const fs::path& link : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
    // Written through: the store keeps the player's value beside the run's,
    // the notice told is gone from the notices the link leads to.
    EXPECT_EQ(dword("Mine"), 5);
    EXPECT_EQ(dword("InProgress"), 0);
    const std::vector<DamageNotice> left = notices_in();
    EXPECT_EQ(std::find(left.begin(), left.end(), earlier), left.end());
    EXPECT_FALSE(left.size() == 1 && left.front().kind == "unreadable");
    EXPECT_EQ(text_of(dotfiles / "config_user.cfg.xml.damaged"), damaged);
    EXPECT_EQ(text_of(dotfiles / "velmora.log.ini"), "[*]\n");
    for (const auto& entry : fs::directory_iterator(home.settings.parent_path()))
      EXPECT_EQ(entry.path().filename().string().find(".damaged2"), std::string::npos);
    fs::remove_all(home.root);
  }
}

// The settings file and the settings store as links to the player's own
// files in another folder (a dotfiles manager's set-up): the program reads
// through them, keeps the player's values, and writes them back by replacing
// the files the links lead to, in their own folder; the links stay links.
TEST(OutsideFilesTest, SettingsAsLinksToThePlayersOwnFilesAreKept) {
  platform::test_support::TempFolder temp("velmora-outside-links");
  Home home(fs::path(temp.Path()) / "run");
  const fs::path dotfiles = home.root / "dotfiles";
  const fs::path settings = dotfiles / "config_user.cfg.xml";
  const fs::path store = dotfiles / "registry.dat";
  const std::string key = "SOFTWARE\\Orvanworks\\VelmoraGrand";
  const auto dword = [&](const char* name) {
    platform::RegistryStore read(store.string());
    uint32_t value = 0, size = sizeof value;
    return read.QueryValue(key, name, nullptr, &value, &size) == platform::RegistryStatus::Ok
               ? static_cast<long>(value)
               : -1L;
  };
  // Values the player changed in an earlier run.
  put_text(settings, "<?xml version=\"1.0\"?>\n<root><options music_volume=\"37\"/></root>\n");
  const uint32_t volume = 37;
  ASSERT_EQ(platform::RegistryStore(store.string())
                .SetValue(key, "MusicVolume", platform::kRegDword, &volume, sizeof volume),
            platform::RegistryStatus::Ok);
  for (const fs::path& link : {home.settings, home.store}) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(dotfiles / link.filename(), link);
  }
  // Private files stay private.
  for (const fs::path& file : {settings, store}) ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const pid_t pid = home.start();
  ASSERT_GT(pid, 0);
  // Up once the start has written through both links.
  const bool up = Eventually(
      [&] { return dword("InProgress") == 1 && text_of(settings).find("sound_volume") != std::string::npos; },
      300);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(pid, 60), 0) << text_of(home.output);
  ASSERT_TRUE(up) << home.log() << text_of(home.output);
  EXPECT_TRUE(fs::is_symlink(home.settings));
  EXPECT_TRUE(fs::is_symlink(home.store));
  EXPECT_NE(text_of(settings).find("music_volume=\"37\""), std::string::npos) << text_of(settings);
  EXPECT_EQ(dword("MusicVolume"), 37);
  EXPECT_EQ(dword("InProgress"), 0) << "the end of the run wrote through the link";
  for (const fs::path& file : {settings, store}) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << file;
  }
  EXPECT_EQ(home.log().find("left as it is"), std::string::npos) << home.log();
  for (const fs::path& folder : {dotfiles, home.settings.parent_path(), home.store.parent_path()})
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "config_user.cfg.xml" || name == "registry.dat" ||
                  name == "registry.dat.lock")
          << entry.path();
    }
}

// The settings file and the settings store as links leading nowhere (the
// player's dotfiles not yet there): nothing is written through them, no
// first start is claimed, and each is told once in the run.
TEST(OutsideFilesTest, SettingsAsLinksLeadingNowhereAreToldOnce) {
  platform::test_support::TempFolder temp("velmora-outside");
  Home home(fs::path(temp.Path()) / "nowhere");
  for (const fs::path& link : {home.settings, home.store}) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(home.root / "dotfiles" / link.filename(), link);
  }
  const pid_t pid = home.start();
  ASSERT_GT(pid, 0);
  const bool up = Eventually(
      [&] { return home.log().find("configuration file not saved") != std::string::npos; }, 300);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(pid, 60), 0) << text_of(home.output);
  EXPECT_TRUE(up) << home.log() << text_of(home.output);
  const std::string log = home.log();
  EXPECT_EQ(log.find("first start"), std::string::npos) << log;
  for (const char* link : {"config_user.cfg.xml", "registry.dat"})
    EXPECT_EQ(times_in(log, std::string("\"") + link + "\" there is a link"), 1u) << log;
  for (const fs::path& link : {home.settings, home.store}) EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(home.root / "dotfiles"));
}

// What stands at the settings store's lock: the lock file of an earlier
// run is taken as it is; anything else the program did not make is left as
// it is and told once on the terminal, naming it, and the store's folder is
// locked in its place, so the settings are kept and a cut write's leftover
// beside the store still goes at the start.
TEST(OutsideFilesTest, WhatStandsAtTheSettingsLockIsToldAndTheFolderLockedInstead) {
  platform::test_support::TempFolder temp("velmora-outside-lock-name");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool told;
  };
  const Case cases[] = {
      {"the lock file of an earlier run", [](const fs::path& at) { put_text(at, ""); }, false},
      {"a folder", [](const fs::path& at) { make_outside(Outside::folder, at); }, true},
      {"a pipe", [](const fs::path& at) { make_outside(Outside::pipe, at); }, true},
      {"a link to a device", [](const fs::path& at) { make_outside(Outside::device_link, at); },
       true},
      {"a link leading nowhere",
       [](const fs::path& at) { fs::create_symlink(at.parent_path() / "gone/registry.lock", at); },
       true},
  };
  struct Run {
    const Case* c;
    Home home;
    fs::path lock;
    struct stat was;
    pid_t pid;
  };
  std::vector<Run> runs;
  for (const Case& c : cases) {
    Run run{&c, Home(fs::path(temp.Path()) / c.what), {}, {}, -1};
    run.lock = run.home.store.string() + ".lock";
    fs::create_directories(run.home.store.parent_path());
    c.make(run.lock);
    put_text(run.home.store.string() + platform::kTemporaryMark + "k1LLed", "cut short");
    ASSERT_EQ(::lstat(run.lock.c_str(), &run.was), 0);
    run.pid = run.home.start();
    ASSERT_GT(run.pid, 0);
    runs.push_back(std::move(run));
  }
  for (Run& run : runs) {
    SCOPED_TRACE(run.c->what);
    const auto in_progress = [&] {
      platform::RegistryStore read(run.home.store.string());
      uint32_t value = 0, size = sizeof value;
      return read.QueryValue("SOFTWARE\\Orvanworks\\VelmoraGrand", "InProgress", nullptr,
                             &value, &size) == platform::RegistryStatus::Ok &&
             value == 1;
    };
    const bool up = Eventually(in_progress, 300);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(run.pid, 60), 0) << text_of(run.home.output);
    EXPECT_TRUE(up) << text_of(run.home.output);
    const std::string said = text_of(run.home.output);
    EXPECT_EQ(times_in(said, "\"" + run.lock.string() + "\" cannot be taken"), run.c->told ? 1u : 0u)
        << said;
    EXPECT_EQ(said.find("is held by another program"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(run.home.store.string() + platform::kTemporaryMark + "k1LLed"));
    EXPECT_EQ(same_thing(run.lock, run.was), run.lock);
    EXPECT_FALSE(fs::exists(run.home.store.parent_path() / "gone"));
  }
}

// The log and the previous run's log, each the program's own file or a
// link of the player's to a file elsewhere (with a second name of the
// player's): a start keeps the last run's log as the previous one and
// writes its own, the links kept, the files they lead to replaced whole
// (the second names keep what they held), and what a replacement cut short
// left beside them swept. All four in one go, a run each.
TEST(OutsideFilesTest, TheLogsKeepThePlayersLinks) {
  platform::test_support::TempFolder temp("velmora-outside-logs");
  const std::string mark = platform::kTemporaryMark;
  struct Case {
    const char* what;
    bool log_linked;
    bool prev_linked;
  };
  const Case cases[] = {{"both the program's", false, false},
                        {"the log a link", true, false},
                        {"the previous log a link", false, true},
                        {"both links", true, true}};
  struct Run {
    const Case* c;
    Home home;
    pid_t pid;
  };
  std::vector<Run> runs;
  for (const Case& c : cases) {
    Run run{&c, Home(fs::path(temp.Path()) / c.what), -1};
    const fs::path dotfiles = run.home.root / "dotfiles";
    for (const auto& [name, bytes, linked] :
         {std::tuple{"velmora.log", "the earlier run's log\n", c.log_linked},
          std::tuple{"velmora.prev.log", "an older run's log\n", c.prev_linked}}) {
      const fs::path at = run.home.product / name;
      if (!linked) {
        put_text(at, bytes);
        continue;
      }
      put_text(dotfiles / name, bytes);
      fs::create_hard_link(dotfiles / name, dotfiles / (std::string(name) + ".mine"));
      put_text(dotfiles / (name + mark + "k1LLed"), "cut short");
      fs::create_directories(at.parent_path());
      fs::create_symlink(dotfiles / name, at);
    }
    run.pid = run.home.start();
    ASSERT_GT(run.pid, 0);
    runs.push_back(std::move(run));
  }
  for (Run& run : runs) {
    SCOPED_TRACE(run.c->what);
    const bool up = Eventually([&] { return run.home.settings_written(); }, 300);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(run.pid, 60), 0) << text_of(run.home.output);
    EXPECT_TRUE(up) << text_of(run.home.output);
    const fs::path dotfiles = run.home.root / "dotfiles";
    const fs::path log = run.home.product / "velmora.log";
    const fs::path prev = run.home.product / "velmora.prev.log";
    EXPECT_EQ(fs::is_symlink(log), run.c->log_linked);
    EXPECT_EQ(fs::is_symlink(prev), run.c->prev_linked);
    const std::string written = text_of(log);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written.find("the earlier run's log"), std::string::npos) << written;
    EXPECT_EQ(text_of(prev), "the earlier run's log\n");
    if (run.c->log_linked) {
      EXPECT_EQ(text_of(dotfiles / "velmora.log.mine"), "the earlier run's log\n");
    }
    if (run.c->prev_linked) {
      EXPECT_EQ(text_of(dotfiles / "velmora.prev.log.mine"), "an older run's log\n");
    }
    for (const fs::path& folder : {run.home.product, dotfiles}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(folder, error))
        EXPECT_EQ(entry.path().filename().string().find(mark), std::string::npos) << entry.path();
    }
  }
}

// Another program holds the settings store's lock (a copy of the game that
// was suspended mid-change, sharing the settings): the program ends on
// SIGTERM whatever that program holds, early in the start or once up, and
// is not kept from starting: past a short wait it writes without the lock,
// telling so once, naming the lock. Let go, a start says nothing of it.
TEST(OutsideFilesTest, ALockHeldElsewhereNeverKeepsTheProgramFromEnding) {
  platform::test_support::TempFolder temp("velmora-outside-lock");
  Home home(fs::path(temp.Path()) / "run");
  const std::string lock = home.store.string() + ".lock";
  const auto up = [&] {
    platform::RegistryStore read(home.store.string());
    uint32_t value = 0, size = sizeof value;
    return read.QueryValue("SOFTWARE\\Orvanworks\\VelmoraGrand", "InProgress", nullptr, &value,
                           &size) == platform::RegistryStatus::Ok &&
           value == 1;
  };
  fs::create_directories(home.store.parent_path());
  const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  for (const bool wait_until_up : {false, true}) {
    SCOPED_TRACE(wait_until_up ? "once up" : "early in the start");
    fs::remove(home.store);
    const pid_t pid = home.start();
    ASSERT_GT(pid, 0);
    if (wait_until_up) {
      EXPECT_TRUE(Eventually(up, 300)) << text_of(home.output);
    } else {
      ::usleep(200 * 1000);
    }
    kill(pid, SIGTERM);
    // Still held here: a program that waited for it would not end. Early,
    // the signal may come before the program heeds it, and ends it itself.
    const int status = WaitForEnd(pid, 120);
    EXPECT_TRUE(status == 0 || (!wait_until_up && status == 128 + SIGTERM)) << status << "\n"
                                                                            << text_of(home.output);
    EXPECT_LE(times_in(text_of(home.output), "\"" + lock + "\""), 1u) << text_of(home.output);
    if (wait_until_up) {
      EXPECT_EQ(times_in(text_of(home.output), "\"" + lock + "\" is held by another program"), 1u)
          << text_of(home.output);
    }
  }
  ::close(holder);
  const pid_t pid = home.start();
  ASSERT_GT(pid, 0);
  const bool started = Eventually(up, 300);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(pid, 120), 0) << text_of(home.output);
  EXPECT_TRUE(started) << text_of(home.output);
  EXPECT_EQ(text_of(home.output).find("lock"), std::string::npos) << text_of(home.output);
}

// A demo to play that is other than its header says, whichever way it came
// (the first half of a recorded one, bytes changed in its middle, of the
// version that keeps a check sum or of an older one): refused before
// anything is played or saved, with a message naming it, and status 1.
TEST(OutsideFilesTest, ADemoOtherThanItsHeaderSaysIsRefused) {
  platform::test_support::TempFolder temp("velmora-outside-demo");
  // The kept demo is as the program writes it now, with its check sum.
  const std::string whole = text_of(fs::path(TESTDATA_DIR) / "golden/3d/first_day.dmo");
  ASSERT_GT(whole.size(), 1000u);
  ASSERT_EQ(whole[4], 3) << "the kept demo is of the version with a check sum";
  const std::size_t summed = whole.size() - 8;
  ASSERT_EQ(whole.substr(summed, 4), "VCRC");
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(whole.data()),
                          static_cast<uInt>(summed + 4));
  std::string sum;
  for (int i = 0; i < 4; ++i) sum.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  ASSERT_EQ(whole.substr(summed + 4), sum) << "the kept demo's check sum matches";
  // The same demo as the older version wrote it: no check sum after its events.
  std::string older = whole.substr(0, summed);
  older[4] = 2;
  const auto flipped = [](std::string bytes) {
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0x5A;
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"the first half", whole.substr(0, whole.size() / 2), "its check sum does not match"},
      {"16 bytes flipped in its middle", flipped(whole), "its check sum does not match"},
      {"the first half of an older one", older.substr(0, older.size() / 2),
       "it ends inside an event; it was cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Home home(fs::path(temp.Path()) / "run");
    const fs::path demo = home.product / "cut.dmo";
    put_text(demo, c.bytes);
    const pid_t pid = home.start({"-play", "-demofile=" + demo.string()});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid, 120), 1) << text_of(home.output);
    const std::string said = text_of(home.output);
    EXPECT_NE(said.find("The demo file " + demo.string() + " is damaged: " + c.said),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(home.product / "profiles")) << "nothing was played nor saved";
    fs::remove_all(home.root);
  }
}

// The crash report's file as a pipe nobody reads or a link to a device: the
// crash neither waits on it nor writes through it; the report goes where
// the log would go without a file, and what stands there is left alone.
TEST(OutsideFilesTest, ACrashReportNeverWaitsOnWhatStandsAtItsName) {
  platform::test_support::TempFolder temp("velmora-outside-crash");
  for (const Outside kind : {Outside::pipe, Outside::device_link}) {
    SCOPED_TRACE(name_of(kind));
    const Home home(fs::path(temp.Path()) / "run");
    const fs::path report = home.product / "crash.txt";
    make_outside(kind, report);
    struct stat was {};
    ASSERT_EQ(::lstat(report.c_str(), &was), 0);
    const pid_t pid = home.start({"-crash"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(WaitForEnd(pid, 300), -1) << text_of(home.output);
    EXPECT_NE(text_of(home.output).find("Exception: "), std::string::npos) << text_of(home.output);
    EXPECT_EQ(same_thing(report, was), report);
    fs::remove_all(home.root);
  }
}

}  // namespace
