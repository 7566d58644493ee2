// The built program started as a player or a packager starts it, headless,
// on a data folder of the test's own: a start that cannot work ends with a
// failing status and names what is missing or damaged on the standard
// error, in the log and in the error box; a damaged loose data file is
// reported once and nothing is written beside it; a good start says nothing
// that does not matter; player's files far larger than the game writes, or
// a demo that is no file, are never read whole; a crash's report goes to
// the player's folder.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/util/pak_interface.h"
#include "framework/util/pak_writer.h"
#include "game/app/data_checksums.h"
#include "platform/testing/address_sanitizer.h"
#include "platform/testing/spawned_program.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/thread_sanitizer.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::Eventually;
using platform::test_support::WaitForEnd;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Every file of a folder with its size and time: what a run must not change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> listing(const fs::path& root) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) continue;
    const fs::path at = fs::relative(entry.path(), root);
    files[at.string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                          entry.is_symlink() ? fs::file_time_type() : entry.last_write_time()};
  }
  return files;
}

const fs::path built_tree(VELMORA_DATA_TREE);
const fs::path built_paks(VELMORA_DATA_DIR);

class ProgramStartTest : public testing::Test {
 public:  // the cases' data folders are made by functions of the table
  // Runs the program on the data folder; its standard output and error go
  // to one file.
  pid_t start() {
    link_list();
    const std::vector<std::string> env = {
        "XDG_DATA_HOME=" + (fs::path(user_.Path()) / "data").string(),
        "XDG_CONFIG_HOME=" + (fs::path(user_.Path()) / "config").string(),
        "XDG_RUNTIME_DIR=" + user_.Path(), "VELMORA_HEADLESS=1"};
    return platform::test_support::SpawnProgram(
        VELMORA_PROGRAM, {"--data", data_.string()}, env,
        {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS", "DISPLAY",
         "WAYLAND_DISPLAY"},
        output_);
  }

  // The same with the standard error apart, in `errors_`, and the program's
  // own arguments after the data folder's; the display variables dropped
  // too unless `headless`; `limit` (shell commands) run first.
  pid_t start_apart(const std::vector<std::string>& arguments, bool headless,
                    const std::string& limit = std::string()) {
    link_list();
    std::vector<std::string> env = {
        "XDG_DATA_HOME=" + (fs::path(user_.Path()) / "data").string(),
        "XDG_CONFIG_HOME=" + (fs::path(user_.Path()) / "config").string(),
        "XDG_RUNTIME_DIR=" + user_.Path()};
    if (headless) env.push_back("VELMORA_HEADLESS=1");
    std::vector<std::string> shell = {
        "-c",
        limit + "program=\"$1\"; data=\"$2\"; errors=\"$3\"; shift 3; "
                "exec \"$program\" --data \"$data\" \"$@\" 2>\"$errors\"",
        "sh", VELMORA_PROGRAM, data_.string(), errors_};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return platform::test_support::SpawnProgram(
        "/bin/sh", shell, env,
        {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VELMORA_HEADLESS", "DISPLAY",
         "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
        output_);
  }

  // Started for good: the player's options were written back.
  bool started() const {
    const fs::path settings = product_ / "config/config_user.cfg.xml";
    std::error_code error;
    const auto size = fs::file_size(settings, error);
    return !error && size < (1u << 20) &&
           file_text(settings).find("music_volume") != std::string::npos;
  }

  // Starts the program, lets it come up and tells it to stop: its exit
  // status, -1 when it did not start or end.
  int run_until_started() {
    const pid_t pid = start();
    if (pid <= 0) return -1;
    if (!Eventually([&] { return started(); }, 300)) {
      kill(pid, SIGKILL);
      (void)WaitForEnd(pid, 300);
      return -1;
    }
    kill(pid, SIGTERM);
    return WaitForEnd(pid, 300);
  }

  // A sparse file of 4 GiB at the path.
  static void far_too_large(const fs::path& path) {
    write_text(path, "");
    fs::resize_file(path, std::uintmax_t{4} << 30);
  }

  // The program's peak memory in KiB (its VmHWM); -1 once it is gone.
  static long peak_of(pid_t pid) {
    long peak_kib = -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) peak_kib = std::stol(line.substr(6));
    return peak_kib;
  }

  std::string output() const { return file_text(output_); }
  std::string log() const { return file_text(product_ / "velmora.log"); }
  // A refused start's log: told on the standard error at its end, its file
  // left alone.
  std::string refused_log() const {
    const std::string said = output();
    const std::size_t at = said.find("log: the start was refused");
    return at == std::string::npos ? std::string() : said.substr(at);
  }

  // The built data's archive, or a folder of its tree, into the data folder.
  void link_archive(const char* name) const { fs::create_symlink(built_paks / name, data_ / name); }
  // The built list of the data's checksums goes with every data folder a
  // case made, unless the case put one there.
  void link_list() const {
    std::error_code error;
    const fs::path list = data_ / orvan::velmora::data_checksums_file;
    if (fs::is_directory(data_, error) && !fs::exists(fs::symlink_status(list, error)))
      fs::create_symlink(built_paks / orvan::velmora::data_checksums_file, list);
  }
  // The list of the data folder as it is (its archives' entries, its tree's
  // files): what a build of that data would have written beside it, so that
  // the readers meet what the case damaged.
  void write_list_as_is() const {
    orvan::velmora::DataChecksums files;
    for (const char* folder : {"xml", "data"}) {
      if (!fs::is_directory(data_ / folder)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(data_ / folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = file_text(entry.path());
        files[fs::relative(entry.path(), data_).generic_string()] = {
            bytes.size(), orvan::velmora::data_crc(bytes.data(), bytes.size())};
      }
    }
    for (const char* archive : {"xml.pak", "main.pak"}) {
      Quib::PakInterface paks;
      if (!fs::exists(data_ / archive) || !paks.MountPak((data_ / archive).string())) continue;
      for (const Quib::PakEntry* entry : paks.ServedEntries((data_ / archive).string())) {
        std::string bytes(reinterpret_cast<const char*>(Quib::PakEntryStoredBytes(*entry)),
                          static_cast<std::size_t>(entry->size));
        for (char& c : bytes) c = static_cast<char>(c ^ Quib::PakMaskByte);
        std::string name = entry->name;
        std::replace(name.begin(), name.end(), '\\', '/');
        files[name] = {bytes.size(), orvan::velmora::data_crc(bytes.data(), bytes.size())};
      }
    }
    write_text(data_ / orvan::velmora::data_checksums_file,
               orvan::velmora::data_checksums_text(files));
  }
  void copy_tree(const char* folder) const {
    fs::copy(built_tree / folder, data_ / folder, fs::copy_options::recursive);
  }
  // The first part of a built file, as a download cut short leaves it.
  void cut_copy(const fs::path& from, const fs::path& to, double part) const {
    const std::string bytes = file_text(from);
    fs::remove(to);
    write_text(to, bytes.substr(0, static_cast<std::size_t>(bytes.size() * part)));
  }
  // The archive of a folder of the built tree, whole in its form, with the
  // first `part` of each entry that `damaged` picks.
  void pak_of(const char* folder, const fs::path& to,
              const std::function<bool(const std::string&)>& damaged, double part) const {
    Quib::PakWriter pak;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(built_tree / folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      const std::string name = fs::relative(file, built_tree).generic_string();
      std::string bytes = file_text(file);
      if (damaged(name)) bytes.resize(static_cast<std::size_t>(bytes.size() * part));
      ASSERT_TRUE(pak.AddFile(name, bytes)) << pak.Error();
    }
    ASSERT_TRUE(pak.WriteTo(to.string())) << pak.Error();
  }

  platform::test_support::TempFolder user_{"velmora-start"};
  const fs::path data_ = fs::path(user_.Path()) / "program";
  const fs::path product_ = fs::path(user_.Path()) / "data/Orvanworks/VelmoraGrand";
  const fs::path registry_ = fs::path(user_.Path()) / "config/velmora/registry.dat";
  const std::string output_ = user_.Path() + "/output.txt";
  const std::string errors_ = user_.Path() + "/errors.txt";
};

// Each data folder a start cannot work with: the program ends with status
// 1 and names each missing or damaged file in the box, which is written on
// the standard error too, once there, and writes nothing into the data
// folder.
TEST_F(ProgramStartTest, AStartThatCannotWorkFailsAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(ProgramStartTest&)> make;
    std::vector<std::string> told;      // in the box
    std::vector<std::string> not_told;  // what is there and whole
  };
  const Case cases[] = {
      {"no folder",
       [](ProgramStartTest& t) { fs::remove(t.data_); },
       {"its data folder \"" + data_.string() + "\" cannot be entered"},
       {}},
      {"empty", [](ProgramStartTest&) {}, {"xml.pak is missing", "main.pak is missing"}, {}},
      {"an empty folder in the place of the pictures",
       [](ProgramStartTest& t) {
         t.link_archive("xml.pak");
         fs::create_directories(t.data_ / "data");
       },
       {"main.pak is missing (and there is no folder \"data\" in its place)"},
       {"xml.pak"}},
      {"an empty folder in the place of the XML",
       [](ProgramStartTest& t) {
         t.link_archive("main.pak");
         fs::create_directories(t.data_ / "xml");
       },
       {"xml.pak is missing (and there is no folder \"xml\" in its place)"},
       {"main.pak"}},
      {"no pictures",
       [](ProgramStartTest& t) { t.link_archive("xml.pak"); },
       {"main.pak is missing (and there is no folder \"data\" in its place)"},
       {"xml.pak"}},
      {"no xml",
       [](ProgramStartTest& t) { t.link_archive("main.pak"); },
       {"xml.pak is missing (and there is no folder \"xml\" in its place)"},
       {"main.pak"}},
      {"a pipe in the place of the pictures",
       [](ProgramStartTest& t) {
         t.link_archive("xml.pak");
         ASSERT_EQ(::mkfifo((t.data_ / "main.pak").c_str(), 0600), 0);
       },
       {"main.pak is a pipe, not an archive"},
       {"missing", "xml.pak"}},
      {"a folder in the place of the XML archive",
       [](ProgramStartTest& t) {
         t.link_archive("main.pak");
         fs::create_directories(t.data_ / "xml.pak");
       },
       {"xml.pak is a folder, not an archive"},
       {"missing", "main.pak"}},
      {"a device in the place of the pictures",
       [](ProgramStartTest& t) {
         t.link_archive("xml.pak");
         fs::create_symlink("/dev/zero", t.data_ / "main.pak");
       },
       {"main.pak is a link to a device, not an archive"},
       {"missing", "xml.pak"}},
      {"not an archive",
       [](ProgramStartTest& t) {
         t.link_archive("main.pak");
         write_text(t.data_ / "xml.pak", "this is no archive at all");
       },
       {"xml.pak is damaged: the archive is not mounted: it is not a pak archive"},
       {"main.pak"}},
      {"cut archive",
       [](ProgramStartTest& t) {
         t.link_archive("xml.pak");
         t.cut_copy(built_paks / "main.pak", t.data_ / "main.pak", 0.5);
       },
       {"main.pak is damaged: the archive entry \"", "is not served"},
       {"xml.pak"}},
      {"a folder in the place of the pictures holding only an unrelated file",
       [](ProgramStartTest& t) {
         t.link_archive("xml.pak");
         write_text(t.data_ / "data/readme.txt", "unpacked by hand");
       },
       {"the folder \"data\" in the place of main.pak lacks \"data/"},
       {"xml.pak"}},
      {"damaged entries",
       [](ProgramStartTest& t) {
         t.link_archive("xml.pak");
         t.pak_of("data", t.data_ / "main.pak", [](const std::string&) { return true; }, 0.5);
       },
       {"main.pak is damaged: its entry \"data/", "\" is not as it was built"},
       {"xml.pak is"}},
      {"cut resource list",
       [](ProgramStartTest& t) {
         t.link_archive("main.pak");
         t.copy_tree("xml");
         t.cut_copy(built_tree / "xml/resource.xml", t.data_ / "xml/resource.xml", 0.5);
         t.write_list_as_is();
       },
       {"list of pictures and sounds cannot be read", "resource.xml"},
       {"main.pak", "xml.pak"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user_.Path());
    fs::create_directories(data_);
    c.make(*this);
    link_list();
    const auto before = listing(data_);
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid, 300), 1) << output();
    const std::string said = output();
    EXPECT_FALSE(fs::exists(product_ / "velmora.log"));
    const std::string opening = "message box \"Velmora cannot start\" [OK]:\n";
    const std::size_t box = said.find(opening);
    ASSERT_NE(box, std::string::npos) << said;
    const std::string box_text = said.substr(box, said.find("\nRecent log entries", box) - box);
    for (const std::string& part : c.told)
      EXPECT_NE(box_text.find(part), std::string::npos) << part << " in\n" << said;
    const std::size_t from = box + opening.size();
    const std::string refusal = said.substr(from, said.find('\n', from) - from);
    EXPECT_EQ(count_of(said, refusal), 1u) << refusal << " in\n" << said;
    for (const std::string& part : c.not_told)
      EXPECT_EQ(box_text.find(part), std::string::npos) << part << " in\n" << box_text;
    EXPECT_EQ(listing(data_), before);
  }
}

// Without a display (and without being told to run headless) nothing
// starts: the reason on the standard error and status 1, nothing on the
// standard output.
TEST_F(ProgramStartTest, AStartWithoutADisplayFailsAndSaysWhyOnTheStandardError) {
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  const pid_t pid = start_apart({}, false);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForEnd(pid, 300), 1);
  EXPECT_NE(file_text(errors_).find("no display can be opened"), std::string::npos)
      << file_text(errors_);
  EXPECT_EQ(output(), "");
}

// Each way a start is refused is told once on the standard error, where the
// refusal's box is written and the log kept until then follows.
TEST_F(ProgramStartTest, ARefusalIsToldOnceOnTheStandardError) {
  struct Case {
    const char* name;
    std::function<void(ProgramStartTest&)> make;
    std::vector<std::string> arguments;
    bool headless;
    std::string told;
  };
  const auto whole = [](ProgramStartTest& t) {
    t.link_archive("main.pak");
    t.link_archive("xml.pak");
  };
  const Case cases[] = {
      {"no display", whole, {}, false, "no display can be opened"},
      {"an unknown option", whole, {"--bogus"}, true, "Invalid command line parameter: --bogus"},
      {"an option out of its range", whole, {"-playnum=two"}, true, "-playnum=two is refused"},
      {"main.pak missing",
       [](ProgramStartTest& t) { t.link_archive("xml.pak"); },
       {},
       true,
       "main.pak is missing"},
      {"damaged data",
       [](ProgramStartTest& t) {
         t.link_archive("xml.pak");
         t.cut_copy(built_paks / "main.pak", t.data_ / "main.pak", 0.5);
       },
       {},
       true,
       "main.pak is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user_.Path());
    fs::create_directories(data_);
    c.make(*this);
    const pid_t pid = start_apart(c.arguments, c.headless);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid, 300), 1) << file_text(errors_);
    EXPECT_EQ(count_of(file_text(errors_), c.told), 1u) << file_text(errors_);
  }
}

// How far back -playnum reaches: the refusal names the range the option
// takes, and every number in it is taken (0 and 1 both the newest demo).
TEST_F(ProgramStartTest, PlaynumTakesTheRangeItsRefusalNames) {
  const std::string range = "how far back the demo lies, from 0 to 1000000";
  struct Case {
    const char* value;
    bool refused;
  };
  for (const Case& c : {Case{"0", false}, Case{"1", false}, Case{"1000000", false},
                        Case{"1000001", true}, Case{"-1", true}, Case{"two", true}}) {
    SCOPED_TRACE(c.value);
    fs::remove_all(user_.Path());
    fs::create_directories(data_);
    link_archive("main.pak");
    link_archive("xml.pak");
    const pid_t pid = start_apart({std::string("-playnum=") + c.value}, true);
    ASSERT_GT(pid, 0);
    const int status = WaitForEnd(pid, 300);
    const std::string said = file_text(errors_);
    EXPECT_EQ(said.find("is refused") != std::string::npos, c.refused) << said;
    // A path it names is written as the system writes paths.
    EXPECT_EQ(said.find('\\'), std::string::npos) << said;
    if (c.refused) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(said.find(range), std::string::npos) << said;
    }
  }
}

// The player's data folder cannot be made (a regular file stands where it
// would go): the game still starts, its log goes to the standard error, and
// no log is written beside the program.
TEST_F(ProgramStartTest, WithoutAPlayerFolderTheLogGoesToTheStandardError) {
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  write_text(fs::path(user_.Path()) / "data", "a file where the folder would be");
  // The program's logs beside it, which this run must leave as they are
  // (the test programs built in that folder keep theirs there too).
  const auto logs_beside = [] {
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_PROGRAM).parent_path()))
      if (entry.path().extension() == ".log" && entry.path().filename().string().rfind("velmora_", 0) != 0)
        logs.push_back(entry.path().filename().string());
    return logs;
  };
  const auto before = logs_beside();
  const pid_t pid = start_apart({}, true);
  ASSERT_GT(pid, 0);
  // Up once the log said where it goes and the first screen was pushed.
  const bool up = Eventually(
      [&] { return file_text(errors_).find("the log follows here") != std::string::npos; }, 300);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(pid, 300), 0) << file_text(errors_);
  EXPECT_TRUE(up) << file_text(errors_);
  const std::string said = file_text(errors_);
  EXPECT_NE(said.find("log: \"" + (fs::path(user_.Path()) / "data").string()), std::string::npos)
      << said;
  EXPECT_EQ(logs_beside(), before);
}

// A data file cut short, loose or in xml.pak: the program does not start;
// it says so once, naming the file, ends with a failing status and leaves
// its data folder as it was (no copy beside it).
TEST_F(ProgramStartTest, ADamagedDataFileIsToldOnceAndNothingIsWrittenBesideIt) {
  const char* damaged[] = {"xml/properties_en.xml", "xml/en/en.xml", "xml/en/skin_en.xml"};
  for (const bool packed : {false, true}) {
    for (const char* file : damaged) {
      SCOPED_TRACE(std::string(file) + (packed ? " in xml.pak" : ""));
      fs::remove_all(user_.Path());
      fs::create_directories(data_);
      link_archive("main.pak");
      if (packed) {
        pak_of("xml", data_ / "xml.pak", [&](const std::string& name) { return name == file; },
               0.6);
      } else {
        copy_tree("xml");
        cut_copy(built_tree / file, data_ / file, 0.6);
      }
      // Damage the start's check cannot see: the readers meet it.
      write_list_as_is();
      link_list();
      const auto before = listing(data_);
      const pid_t pid = start();
      ASSERT_GT(pid, 0);
      EXPECT_EQ(WaitForEnd(pid, 300), 1) << output();
      const std::string told =
          packed ? std::string("xml.pak is damaged: its entry \"") + file + "\" cannot be read"
                 : std::string("the folder \"xml\" in the place of xml.pak holds \"") + file +
                       "\" damaged";
      EXPECT_EQ(count_of(output(), "The game cannot start: " + told + "."), 1u) << output();
      EXPECT_EQ(count_of(output(), "message box \""), 1u) << output();
      const std::string logged = refused_log();
      EXPECT_EQ(count_of(logged, std::string(file) + "\" is damaged at line "), 1u) << logged;
      EXPECT_NE(logged.find("the file is left as it is"), std::string::npos) << logged;
      EXPECT_EQ(listing(data_), before);
    }
  }
}

// A good start on the built data and its end: nothing written into the
// data folder, and neither the log nor the terminal says anything that is
// not worth the player's attention.
TEST_F(ProgramStartTest, AGoodStartSaysNothingThatDoesNotMatter) {
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  link_list();
  const auto before = listing(data_);
  EXPECT_EQ(run_until_started(), 0) << output();
  const std::string said = output();
  const std::string logged = log();
  for (const char* noise : {"DESTROYED HWND", "Cannot load application configuration file",
                            "Cannot load user configuration file", "message box"}) {
    EXPECT_EQ(said.find(noise), std::string::npos) << noise << " in\n" << said;
    EXPECT_EQ(logged.find(noise), std::string::npos) << noise << " in\n" << logged;
  }
  EXPECT_EQ(logged.find("error"), std::string::npos) << logged;
  EXPECT_EQ(listing(data_), before);
}

// Player files far larger than the game writes, of every kind the start
// reads (sparse 4 GiB files): the program comes up and stops when told,
// its peak memory far below the size of one of them. The peak is read from
// the program's own status (VmHWM): a limit on its address space would
// stop the sanitizers' build, whose reservations are that large anyway.
TEST_F(ProgramStartTest, AStartOnFarTooLargePlayersFilesNeverReadsThemWhole) {
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  for (const char* file :
       {"profiles/users.id", "profiles/notices.dat", "profiles/last_logged_user.dat",
        "profiles/0/user.dat", "profiles/0/saved_games/adventure/autosave.game",
        "profiles/0/saved_games/adventure/slots.dat", "config/config_user.cfg.xml"})
    far_too_large(product_ / file);
  far_too_large(registry_);
  const pid_t pid = start();
  ASSERT_GT(pid, 0);
  const bool up = Eventually([&] { return started(); }, 300);
  const long peak_kib = peak_of(pid);
  kill(pid, up ? SIGTERM : SIGKILL);
  EXPECT_EQ(WaitForEnd(pid, 300), 0) << output();
  ASSERT_TRUE(up) << output();
  EXPECT_GT(peak_kib, 0);
  EXPECT_LT(peak_kib, 2L << 20) << "peak KiB";
  // The settings were kept aside by a move, not a copy, and written anew.
  for (const fs::path& settings : {product_ / "config/config_user.cfg.xml", registry_}) {
    EXPECT_EQ(fs::file_size(settings.string() + ".damaged"), std::uintmax_t{4} << 30) << settings;
    EXPECT_LT(fs::file_size(settings), std::uintmax_t{1} << 20) << settings;
  }
  EXPECT_NE(log().find("registry.dat' is far larger than the program writes"), std::string::npos)
      << log();
  EXPECT_EQ(count_of(log(), "config_user.cfg.xml\" is damaged"), 1u) << log();

  // A demo to play as large: the start ends at once, saying why.
  const fs::path demo = fs::path(user_.Path()) / "far_too_large.dmo";
  far_too_large(demo);
  const pid_t player = start_apart({"-play", "-demofile=" + demo.string()}, true);
  ASSERT_GT(player, 0);
  EXPECT_EQ(WaitForEnd(player, 60), 1) << file_text(errors_);
  EXPECT_NE(file_text(errors_).find(demo.string() + " is far larger than the game writes"),
            std::string::npos)
      << file_text(errors_);
}

// A demo to play that is no file (a pipe nobody writes, a device of endless
// bytes): the start neither waits for it nor reads it, it ends with status
// 1 and says so.
TEST_F(ProgramStartTest, ADemoThatIsNoFileIsRefusedWithoutReadingIt) {
  const fs::path pipe = fs::path(user_.Path()) / "pipe.dmo";
  for (const fs::path& demo : {pipe, fs::path("/dev/zero")}) {
    SCOPED_TRACE(demo.string());
    fs::remove_all(data_);
    fs::create_directories(data_);
    link_archive("main.pak");
    link_archive("xml.pak");
    if (demo == pipe) {
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    }
    const pid_t pid = start_apart({"-play", "-demofile=" + demo.string()}, true);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid, 60), 1) << file_text(errors_);
    EXPECT_NE(file_text(errors_).find(demo.string() + " is not a file"), std::string::npos)
        << file_text(errors_);
  }
}

// A settings store far larger than the program writes (a sparse 4 GiB file)
// under a limit of the address space below its size: the start comes up and
// ends when told, with neither an allocation failure nor a crash. A
// sanitizer's build reserves more than the limit by itself.
TEST_F(ProgramStartTest, AFarTooLargeSettingsStoreStartsUnderAMemoryLimit) {
  if (platform::test_support::UnderAddressSanitizer() || platform::test_support::kThreadSanitizer)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  far_too_large(registry_);
  const pid_t pid = start_apart({}, true, "ulimit -v 3145728; ");
  ASSERT_GT(pid, 0);
  const bool up = Eventually([&] { return started(); }, 300);
  kill(pid, up ? SIGTERM : SIGKILL);
  EXPECT_EQ(WaitForEnd(pid, 300), 0) << file_text(errors_);
  EXPECT_TRUE(up) << file_text(errors_);
  for (const char* fault : {"bad_alloc", "rash", "Exception"})
    EXPECT_EQ(file_text(errors_).find(fault), std::string::npos) << file_text(errors_);
  EXPECT_FALSE(fs::exists(product_ / "crash.txt"));
  EXPECT_EQ(fs::file_size(registry_.string() + ".damaged"), std::uintmax_t{4} << 30);
}

// The crash a player can ask for: its report goes to the player's folder,
// beside the log, and the program's folder is left as it was.
TEST_F(ProgramStartTest, ACrashReportGoesToThePlayersFolder) {
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  link_list();
  const auto before = listing(data_);
  const pid_t pid = start_apart({"-crash"}, true);
  ASSERT_GT(pid, 0);
  EXPECT_NE(WaitForEnd(pid, 300), -1) << file_text(errors_);
  EXPECT_EQ(listing(data_), before);
  EXPECT_EQ(file_text(product_ / "crash.txt").rfind("Exception: ", 0), 0u)
      << file_text(errors_);
}

// Every file and folder under the player's folders (data and settings),
// with its bytes: what a refused or stopped start must leave as it was.
std::map<std::string, std::string> players_files(const fs::path& user) {
  std::map<std::string, std::string> files;
  for (const char* top : {"data", "config"}) {
    if (!fs::exists(user / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(user / top)) {
      const std::string at = fs::relative(entry.path(), user).string();
      files[at] = entry.is_symlink()     ? "link to " + fs::read_symlink(entry.path()).string()
                  : entry.is_directory() ? std::string("folder")
                                         : file_text(entry.path());
    }
  }
  return files;
}

// A start refused at each point where it can be (the command line, the data
// folder, its archives, the demo to play, the display), after a good start
// made the player's files: nothing of the player's is written, moved or
// swept, a damaged settings store included, and the reason is on the
// standard error with status 1.
TEST_F(ProgramStartTest, ARefusedStartLeavesThePlayersFilesAsTheyWere) {
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  ASSERT_EQ(run_until_started(), 0) << output();
  ASSERT_TRUE(fs::exists(registry_));
  ASSERT_TRUE(fs::exists(product_ / "velmora.log"));
  // One byte of an entry of the archive changed, its directory whole.
  const auto damage_an_entry = [](ProgramStartTest& t) {
    fs::remove(t.data_ / "main.pak");
    fs::copy_file(built_paks / "main.pak", t.data_ / "main.pak");
    std::fstream pak(t.data_ / "main.pak", std::ios::in | std::ios::out | std::ios::binary);
    pak.seekg(-100, std::ios::end);
    const char c = static_cast<char>(pak.get());
    pak.seekp(-100, std::ios::end);
    pak.put(static_cast<char>(c ^ 0x10));
  };
  struct Case {
    const char* name;
    std::function<void(ProgramStartTest&)> make;
    std::vector<std::string> arguments;
    bool headless;
    std::string told;
  };
  const fs::path not_a_demo = fs::path(user_.Path()) / "not_a_demo.dmo";
  write_text(not_a_demo, "no demo at all");
  // Recording with one demo kept would replace the oldest of these.
  const auto two_demos = [](ProgramStartTest& t) {
    for (const char* demo : {"quibapp3.dmo", "quibapp4.dmo"}) write_text(t.product_ / demo, demo);
  };
  const Case cases[] = {
      {"a damaged archive entry", damage_an_entry, {}, true, "\"data/"},
      {"no data folder", [](ProgramStartTest& t) { fs::remove_all(t.data_); }, {}, true,
       "cannot be entered"},
      {"an unknown option", nullptr, {"-nosuchoption"}, true, "-nosuchoption"},
      {"an unknown option after one to record", two_demos, {"-recnum=1", "-nosuchoption"}, true,
       "-nosuchoption"},
      {"an unknown option, the settings store damaged",
       [](ProgramStartTest& t) { write_text(t.registry_, "no settings store at all"); },
       {"-nosuchoption"}, true, "-nosuchoption"},
      {"a refused option value", nullptr, {"-playnum=two"}, true, "is refused"},
      {"no demo to play", nullptr, {"-play", "-demofile=" + not_a_demo.string()}, true,
       "Invalid demo file: " + not_a_demo.string()},
      {"no display", nullptr, {}, false, "no display can be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.make) c.make(*this);
    const auto before = players_files(user_.Path());
    const pid_t pid = start_apart(c.arguments, c.headless);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForEnd(pid, 300), 1) << file_text(errors_);
    EXPECT_NE(file_text(errors_).find(c.told), std::string::npos) << file_text(errors_);
    EXPECT_EQ(players_files(user_.Path()), before);
    // Back to the data a good start had.
    fs::remove_all(data_);
    fs::create_directories(data_);
    link_archive("main.pak");
    link_archive("xml.pak");
  }
}

// A copy started while another runs gives way to it: one line on the
// standard error says so, its status is 0, and nothing of the player's is
// touched (the log's file is the running copy's). Through the same start,
// a copy alone says nothing there, and a refused start still tells its
// refusal with the log it kept.
TEST_F(ProgramStartTest, ASecondCopyHandsOverInOneLineAndIsNoRefusal) {
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  struct Case {
    const char* name;
    bool another_running;
    std::vector<std::string> arguments;
    int status;
    std::size_t lines;    // on the standard error
    std::string said;     // there, when any
    bool refusal;         // headed as one, the kept log after it
  };
  const Case cases[] = {
      {"a second copy", true, {}, 0, 1, "is already running (", false},
      {"a second copy asked to record", true, {"-record"}, 0, 1, "): handed over to it", false},
      {"a copy alone", false, {}, 0, 0, "", false},
      {"a refused start", false, {"-playnum=two"}, 1, 0, "-playnum=two is refused", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(product_);
    fs::remove_all(registry_.parent_path());
    pid_t first = -1;
    if (c.another_running) {
      first = start();
      ASSERT_GT(first, 0);
      ASSERT_TRUE(Eventually([&] { return started(); }, 300)) << output();
    }
    // The running copy's log, which it only adds to.
    const std::string log_before = log();
    const pid_t pid = start_apart(c.arguments, true);
    ASSERT_GT(pid, 0);
    if (!c.another_running && c.status == 0) {
      EXPECT_TRUE(Eventually([&] { return started(); }, 300)) << file_text(errors_);
      kill(pid, SIGTERM);
    }
    EXPECT_EQ(WaitForEnd(pid, 300), c.status) << file_text(errors_);
    const std::string said = file_text(errors_);
    if (c.lines != 0) {
      EXPECT_EQ(count_of(said, "\n"), c.lines) << said;
    }
    if (!c.said.empty()) {
      EXPECT_EQ(count_of(said, c.said), 1u) << said;
    }
    if (c.lines == 0 && !c.refusal) {
      EXPECT_EQ(said, "");
    }
    EXPECT_EQ(said.find("log: the start was refused") != std::string::npos, c.refusal) << said;
    if (c.another_running) {
      const std::string log_after = log();
      EXPECT_EQ(log_after.substr(0, log_before.size()), log_before);
      EXPECT_EQ(log_after.find("already running"), std::string::npos) << log_after;
      EXPECT_FALSE(fs::exists(product_ / "velmora.prev.log"));
      for (const auto& entry : fs::directory_iterator(product_))
        EXPECT_NE(entry.path().extension(), ".dmo") << entry.path();
      kill(first, SIGTERM);
      EXPECT_EQ(WaitForEnd(first, 300), 0) << output();
    }
  }
}

// SIGTERM at moments of the start: at once after the program began, once
// it has mapped its archives (the data check, or just after it), and once
// it opened its log (the start accepted: loading). It ends with status 0
// each time; before the start was accepted it has written nothing of the
// player's, and after, nothing half-written is left (no temporary file).
TEST_F(ProgramStartTest, SigtermAtAnyMomentOfTheStartEndsItCleanly) {
  fs::create_directories(data_);
  link_archive("main.pak");
  link_archive("xml.pak");
  ASSERT_EQ(run_until_started(), 0) << output();
  const auto holds = [](pid_t pid, const char* listing, const std::string& part) {
    const std::string path = "/proc/" + std::to_string(pid) + "/" + listing;
    if (std::string(listing) == "maps") return file_text(path).find(part) != std::string::npos;
    std::error_code error;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      std::error_code gone;
      if (fs::read_symlink(it->path(), gone).string().find(part) != std::string::npos) return true;
    }
    return false;
  };
  struct Moment {
    const char* name;
    std::function<bool(pid_t)> reached;
    bool at_once;
    bool accepted;
  };
  const Moment moments[] = {
      {"at once", [](pid_t) { return true; }, true, false},
      {"archives mapped", [&](pid_t pid) { return holds(pid, "maps", "main.pak"); }, false, false},
      {"log opened", [&](pid_t pid) { return holds(pid, "fd", "velmora.log"); }, false, true},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    const auto before = players_files(user_.Path());
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    // Looked for closely: the moment passes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    bool reached = false;
    while (!(reached = m.reached(pid)) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(pid, SIGTERM);
    const int status = WaitForEnd(pid, 120);
    EXPECT_TRUE(reached);
    // At once may come before the program took the signal: its default end.
    if (!(m.at_once && status == 128 + SIGTERM)) {
      EXPECT_EQ(status, 0) << output();
    }
    const auto after = players_files(user_.Path());
    if (!m.accepted) {
      EXPECT_EQ(after, before);
    }
    // The files a good start wrote, none more (a write cut short leaves
    // one) but the earlier log kept.
    for (const auto& file : after)
      EXPECT_TRUE(before.count(file.first) != 0 || file.first.ends_with("velmora.prev.log"))
          << file.first;
  }
}

}  // namespace
