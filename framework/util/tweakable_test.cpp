/*
 * Tests the reparsing of marked constants with scratch source files whose times are set relative
 * to the running program. Most cases build their own registry and announce hand-made sites, which
 * gives them control over path, counter and line; the last one goes through the program's registry
 * and the functions of the included header. Messages are collected in a list instead of being
 * shown, so a test can check how many came and their exact text.
 */
#include "framework/util/tweakable.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Last: it defines the M macros.
#include "framework/util/testdata/tweakable/static_sites.h"

namespace Quib {
namespace {

namespace fs = std::filesystem;

struct Message {
  std::string text;
  std::string caption;
};

// Gives a test an empty scratch folder, a recording message box and storage for the sites it
// announces.
class TweakableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TEST_BINARY_DIR) / "tweakable_test";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The callback captures this, so TearDown has to restore the default before the fixture is
    // destroyed.
    SetTweakMessageBox([this](const std::string& text, const std::string& caption) {
      messages_.push_back({text, caption});
    });
  }
  void TearDown() override {
    SetTweakMessageBox(nullptr);
    fs::remove_all(dir_);
  }

  // Reads the time of the same file the registries are given as their program, so an age of 100
  // means 100 seconds newer than their starting point.
  static int64_t ProgramTime() {
    struct stat st;
    EXPECT_EQ(::stat("/proc/self/exe", &st), 0);
    return st.st_mtime;
  }
  static void SetFileTime(const fs::path& path, int64_t seconds) {
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // A source file in the scratch folder, dated relative to the program file.
  fs::path Source(const std::string& name, const std::string& content, int64_t age) {
    // A positive age makes the file count as changed on a first reparse, a negative one does not.
    fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement. The time must be set after
    // that, because writing the contents would replace it.
    std::ofstream(path, std::ios::binary) << content;
    SetFileTime(path, ProgramTime() + age);
    return path;
  }
  fs::path Fixture(const std::string& fixture, const std::string& name, int64_t age) {
    std::ifstream in(fs::path(TESTDATA_DIR) / "tweakable" / fixture, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable fixture also yields an empty string, so this catches a wrong path early.
    EXPECT_FALSE(content.empty());
    return Source(name, content, age);
  }
  // Announces a site as the marking macro does.
  TweakSiteRecord* Site(TweakableRegistry& registry, const fs::path& path, int counter, int line) {
    // Builds the same layout that SplitTweakSiteText takes apart: marker, path, counter, comma,
    // line.
    texts_.push_back(std::string(kTweakMarker) + path.string() + std::to_string(counter) + "," +
                     std::to_string(line));
    // A flag of 1 and a null value are the state of a site that has not been registered.
    records_.push_back(TweakSiteRecord{1, nullptr, texts_.back().c_str()});
    registry.AddSite(&records_.back());
    return &records_.back();
  }

  fs::path dir_;
  std::vector<Message> messages_;
  // Deques keep their elements in place when more are appended. The records point into the texts
  // and the registry points at the records, so a vector could leave both dangling.
  std::deque<std::string> texts_;
  std::deque<TweakSiteRecord> records_;
};

TEST_F(TweakableTest, SiteTextSplitsIntoPathCounterAndLine) {
  std::string path;
  int counter = -1;
  int line = -1;
  ASSERT_TRUE(SplitTweakSiteText("QUIBMODVALsrc/farm.cpp17,120", path, counter, line));
  EXPECT_EQ(path, "src/farm.cpp");
  EXPECT_EQ(counter, 17);
  EXPECT_EQ(line, 120);
  // In order: no path, no comma, no counter, no line, another marker, and a counter of ten digits
  // where nine is the limit.
  for (const char* bad : {"QUIBMODVAL17,120", "QUIBMODVALa.cpp17", "QUIBMODVALa.cpp,120",
                          "QUIBMODVALa.cpp17,", "OTHERMARKa.cpp1,2", "QUIBMODVALa.cpp1234567890,1"})
    EXPECT_FALSE(SplitTweakSiteText(bad, path, counter, line)) << bad;
}

TEST_F(TweakableTest, WithoutSitesTheWarningListsNone) {
  TweakableRegistry registry("/proc/self/exe");
  // Without sites there is no file to parse, so nothing can have changed and the result is false.
  EXPECT_FALSE(registry.Reparse());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "WARNING: No file changes detected.  Files parsed: \r\n  none");
  EXPECT_EQ(messages_[0].caption, "MODVAL WARNING!");
}

TEST_F(TweakableTest, ReparsePatchesValuesAndDetectsChanges) {
  TweakableRegistry registry("/proc/self/exe");
  registry.NamedIntegers()["SPEED_FAST"] = 3;
  registry.NamedIntegers()["SPEED_SLOW"] = 1;
  fs::path source = Fixture("tuning.cpp", "tuning.cpp", -100);
  fs::path other = Source("other.cpp", "int A() { return M(1); }\n", -100);
  TweakSiteRecord* title = Site(registry, source, 0, 4);
  TweakSiteRecord* speed = Site(registry, source, 1, 5);
  TweakSiteRecord* gravity = Site(registry, source, 2, 6);
  TweakSiteRecord* scale = Site(registry, source, 3, 7);
  TweakSiteRecord* mask = Site(registry, source, 4, 8);
  TweakSiteRecord* first = Site(registry, source, 5, 9);
  TweakSiteRecord* second = Site(registry, source, 6, 9);
  TweakSiteRecord* named = Site(registry, source, 7, 10);
  TweakSiteRecord* zoom = Site(registry, source, 8, 14);
  TweakSiteRecord* unmarked = Site(registry, source, 9, 15);
  TweakSiteRecord* a = Site(registry, other, 0, 1);

  // Older than the program: values are read, but no change is reported.
  EXPECT_FALSE(registry.Reparse());
  ASSERT_EQ(messages_.size(), 1u);
  // Files come in path order.
  EXPECT_EQ(messages_[0].text, "WARNING: No file changes detected.  Files parsed: \r\n  " +
                                   other.string() + "\r\n  " + source.string());
  EXPECT_EQ(messages_[0].caption, "MODVAL WARNING!");

  struct Expect {
    TweakSiteRecord* record;
    int i;
    double d;
    const char* s;
  };
  // An ASSERT inside the lambda leaves only the lambda, so a null value ends this check without
  // being dereferenced while the test itself goes on.
  auto check = [](const std::vector<Expect>& cases) {
    for (const Expect& e : cases) {
      SCOPED_TRACE(e.record->mText);
      ASSERT_EQ(e.record->mFlag, 0);
      ASSERT_NE(e.record->mValue, nullptr);
      EXPECT_EQ(e.record->mValue->mSet, 1);
      EXPECT_EQ(e.record->mValue->mInt, e.i);
      EXPECT_DOUBLE_EQ(e.record->mValue->mDouble, e.d);
      EXPECT_EQ(e.record->mValue->mString, e.s);
    }
  };
  // An expected row has at most one field that is not zero or empty, because a single parser
  // supplies the value. The strings are given with their escapes resolved.
  check({{title, 0, 0, "Farm \"day\"\n"},
         {speed, 12, 0, ""},
         {gravity, 0, 9.81, ""},
         {scale, 0, 1.5, ""},
         {mask, 16, 0, ""},
         {first, 3, 0, ""},
         {second, -4, 0, ""},
         {named, 3, 0, ""},
         {zoom, 7, 0, ""},
         {a, 1, 0, ""}});
  // A registered line without a marked value is left alone.
  EXPECT_NE(unmarked->mFlag, 0);
  // Its storage is made only when a value is parsed, so the pointer is still null.
  EXPECT_EQ(unmarked->mValue, nullptr);

  // Edited and touched: the new values are patched and a change is reported.
  messages_.clear();
  fs::copy_file(fs::path(TESTDATA_DIR) / "tweakable" / "tuning_edited.cpp", source,
                fs::copy_options::overwrite_existing);
  // This is later than the program's time, the newest one the registry has seen so far.
  SetFileTime(source, ProgramTime() + 100);
  EXPECT_TRUE(registry.Reparse());
  EXPECT_TRUE(messages_.empty());
  // The scale goes from 1.5 to 2, so its double must return to 0: a parse replaces all fields, not
  // just the one that matches the new kind.
  check({{title, 0, 0, "Night\t\\"},
         {speed, -30, 0, ""},
         {gravity, 0, 1.25, ""},
         {scale, 2, 0, ""},
         {mask, 255, 0, ""},
         {first, 8, 0, ""},
         {second, 9, 0, ""},
         {named, 1, 0, ""},
         {zoom, 70, 0, ""}});

  // Nothing changed since.
  EXPECT_FALSE(registry.Reparse());
  // The registry has remembered the time of the edited file, and an equal time is not a change.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, "MODVAL WARNING!");
}

TEST_F(TweakableTest, FailuresShowTheirTexts) {
  struct Case {
    const char* content;
    int counter_line;  // the line of the one registered site
    const char* format;
    int line;
    const char* caption;
  } cases[] = {
      {"int a = M(1);\nconst char* s = \"open\\\n", 1,
       "ERROR in %s on line %d: Error parsing quotes", 2, "MODVAL ERROR"},
      {"int a = M(1);\n// continued \\\n", 1, "ERROR in %s on line %d: Error parsing line comment",
       2, "MODVAL ERROR"},
      {"int a = M(1);\n/* never closed\n\n", 1,
       "ERROR in %s on line %d: Error parsing block comment", 3, "MODVAL ERROR"},
      {"\nint a = M(-0x10);\n", 2, "ERROR in %s on line %d.  Parsing Error.", 2, "MODVAL ERROR"},
      {"int a = M(UNKNOWN);\n", 1, "ERROR in %s on line %d.  Parsing Error.", 1, "MODVAL ERROR"},
      {"int a = M(\"bad \\q\");\n", 1, "ERROR in %s on line %d.  Parsing Error.", 1,
       "MODVAL ERROR"},
      {"int a = M( 1);\n", 1, "ERROR in %s on line %d.  Parsing Error.", 1, "MODVAL ERROR"},
      {"int a = M(1.5 );\n", 1, "ERROR in %s on line %d.  Parsing Error.", 1, "MODVAL ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    messages_.clear();
    // A registry keeps its sites and newest time, so a case needs a fresh one even though the file
    // name is reused.
    TweakableRegistry registry("/proc/self/exe");
    fs::path source = Source("broken.cpp", c.content, 100);
    Site(registry, source, 0, c.counter_line);
    // The value -0x10 fails because the hex form takes no sign and the decimal forms stop at the
    // x. "M( 1)" and "M(1.5 )" fail because white space next to the number is not skipped.
    EXPECT_FALSE(registry.Reparse());
    ASSERT_EQ(messages_.size(), 1u);
    char expected[1024];
    std::snprintf(expected, sizeof expected, c.format, source.c_str(), c.line);
    EXPECT_EQ(messages_[0].text, expected);
    EXPECT_EQ(messages_[0].caption, c.caption);
  }

  messages_.clear();
  TweakableRegistry registry("/proc/self/exe");
  // The file is never created; a site whose source can't be opened makes the reparse fail instead
  // of being passed over.
  Site(registry, dir_ / "missing.cpp", 0, 1);
  EXPECT_FALSE(registry.Reparse());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text,
            "ERROR: Unable to open " + (dir_ / "missing.cpp").string() + " for reparsing.");
  EXPECT_EQ(messages_[0].caption, "MODVAL ERROR!");
}

TEST_F(TweakableTest, SitesOnlyWhereTheMarkerStandsAlone) {
  TweakableRegistry registry("/proc/self/exe");
  // Only the last M( on the line is a site: the others follow a letter, sit
  // in a string or in a comment.
  fs::path source = Source("words.cpp",
                           "x = FORM(1) + \"M(2)\" + /* M(3) */ M9(4); // M(5)\n"
                           "y = M(\"a // b\") /* x */ + M(\"c\\\"d\");\n"
                           "z = \"line \\\n"
                           "M(6) still in the string\"; w = M(7);\n",
                           100);
  TweakSiteRecord* x = Site(registry, source, 0, 1);
  TweakSiteRecord* y1 = Site(registry, source, 1, 2);
  TweakSiteRecord* y2 = Site(registry, source, 2, 2);
  TweakSiteRecord* w = Site(registry, source, 3, 4);
  EXPECT_TRUE(registry.Reparse());
  EXPECT_TRUE(messages_.empty());
  ASSERT_NE(x->mValue, nullptr);
  EXPECT_EQ(x->mValue->mInt, 4);
  // The scanner parses the value at the bracket and then walks through the same string, so the //
  // inside it does not hide the second site on the line.
  ASSERT_NE(y1->mValue, nullptr);
  EXPECT_EQ(y1->mValue->mString, "a // b");
  ASSERT_NE(y2->mValue, nullptr);
  EXPECT_EQ(y2->mValue->mString, "c\"d");
  ASSERT_NE(w->mValue, nullptr);
  EXPECT_EQ(w->mValue->mInt, 7);
}

TEST_F(TweakableTest, ProgramSitesReadTheirParsedValues) {
  // The tests above use registries of their own, so these sites still return their written values
  // here.
  EXPECT_EQ(StaticSpeed(), 3);
  EXPECT_DOUBLE_EQ(StaticGravity(), 2.5);
  EXPECT_STREQ(StaticTitle(), "static");

  // 42 differs from the 3 expected above, so the later check can pass only with a value that came
  // from the parse.
  TweakableNamedIntegers()["SPEED_FAST"] = 42;
  // The header is older than the program unless it was touched since the
  // build; without a change the warning names it.
  if (!ReparseTweakables()) {
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find("static_sites.h"), std::string::npos);
  } else {
    EXPECT_TRUE(messages_.empty());
  }
  // The values are patched whether or not a change was reported, so these checks hold for both
  // branches.
  EXPECT_EQ(StaticSpeed(), 42);
  EXPECT_DOUBLE_EQ(StaticGravity(), 2.5);
  EXPECT_STREQ(StaticTitle(), "static");
}

}  // namespace
}  // namespace Quib
