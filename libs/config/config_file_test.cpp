/*
 * Checks the text conversions of ConfigAttribute, the loading and saving of ConfigFile and the
 * numbering of XmlAttributeTable. The file tests work on paths in the fixture's folder: they write
 * bytes or set keys, load or save, then compare raw bytes, the values read back or the log. A
 * CapturingLogSink gathers log entries from where it is created, so its place decides which
 * entries a test counts. What became of a damaged file is asked through take_damaged_file, which
 * forgets its answer once given.
 */
#include "libs/config/config_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "libs/config/xml_attribute_table.h"
#include "libs/properties/xml_test_support.h"

namespace orvan::tandel {
namespace {

using test_support::CapturingLogSink;
using test_support::file_well_formed_error;
using test_support::read_bytes;
using test_support::write_bytes;

class ConfigFiles : public test_support::WorkFolderTest {};

// Runs the conversion and answers the failure's text, or "ok".
template <class T>
std::string conversion(const std::string& text, T* out = nullptr) {
  try {
    // The cast picks the conversion operator of T. It throws before `out` is written, so a failed
    // conversion leaves the caller's variable as it was.
    const T value = static_cast<T>(ConfigAttribute(text));
    if (out) *out = value;
    return "ok";
  } catch (const std::domain_error& e) {
    return e.what();
  }
}

TEST(ConfigAttributeTest, ConversionsAcceptOnlyTheWholeText) {
  CapturingLogSink log;  // every failure is reported; keep them off the console
  int i = 0;
  EXPECT_EQ(conversion<int>("-42", &i), "ok");
  EXPECT_EQ(i, -42);
  EXPECT_EQ(conversion<int>(" 42"), "Cannot convert value to Int");
  EXPECT_EQ(conversion<int>("42a"), "Cannot convert value to Int");
  EXPECT_EQ(conversion<int>(""), "Cannot convert value to Int");
  // Well-formed but above 2147483647, the largest 32-bit int: overflow gives the same failure as a
  // text that is no number.
  EXPECT_EQ(conversion<int>("99999999999"), "Cannot convert value to Int");
  unsigned u = 0;
  // Too large for an int but below 4294967295, so it shows that the unsigned conversion does not
  // go through int.
  EXPECT_EQ(conversion<unsigned>("4000000000", &u), "ok");
  EXPECT_EQ(u, 4000000000u);
  EXPECT_EQ(conversion<unsigned>("x"), "Cannot convert value to UInt");
  float f = 0;
  // Nine significant digits are enough to give back the very same float, which is why the next
  // check compares exactly and without a tolerance.
  EXPECT_EQ(conversion<float>("0.0320000015", &f), "ok");
  EXPECT_EQ(f, 0.032f);
  EXPECT_EQ(conversion<float>("1,5"), "Cannot convert value to float");

  const struct {
    const char* text;
    const char* result;
    bool value;
  } bools[] = {{"true", "ok", true},
               {"1", "ok", true},
               {"false", "ok", false},
               {"0", "ok", false},
               {"yes", "Cannot convert value to bool", false},
               {"True", "Cannot convert value to bool", false}};
  for (const auto& c : bools) {
    SCOPED_TRACE(c.text);
    // Starts as the opposite of the expected value, so a conversion that answers "ok" without
    // writing its result is noticed.
    bool b = !c.value;
    EXPECT_EQ(conversion<bool>(c.text, &b), c.result);
    if (std::string(c.result) == "ok") {
      EXPECT_EQ(b, c.value);
    }
  }

  // The assignments, one overload after another; each replaces the whole text left by the one
  // before.
  ConfigAttribute a;
  a = 0.032f;
  EXPECT_EQ(a.text(), "0.0320000015");
  a = -1.0f;
  EXPECT_EQ(a.text(), "-1");
  a = true;
  EXPECT_EQ(a.text(), "true");
  a = 7u;
  EXPECT_EQ(a.text(), "7");
  a = "text";
  EXPECT_EQ(static_cast<std::string>(a), "text");
}

TEST(ConfigAttributeTest, AFailureIsReportedWithItsSourceLine) {
  // "yes" fails all four conversions, so one attribute serves every case.
  const ConfigAttribute bad("yes");
  const struct {
    // A plain function pointer is enough, since the lambdas below capture nothing; their cast to
    // void drops the value and keeps only the throw.
    void (*convert)(const ConfigAttribute&);
    const char* where;
    const char* message;
  } cases[] = {
      {[](const ConfigAttribute& a) { (void)static_cast<int>(a); },
       "(49) : orvan::tandel::ConfigAttribute::operator int : ", "Cannot convert value to Int"},
      {[](const ConfigAttribute& a) { (void)static_cast<unsigned int>(a); },
       "(61) : orvan::tandel::ConfigAttribute::operator unsigned int : ",
       "Cannot convert value to UInt"},
      {[](const ConfigAttribute& a) { (void)static_cast<float>(a); },
       "(73) : orvan::tandel::ConfigAttribute::operator float : ", "Cannot convert value to float"},
      {[](const ConfigAttribute& a) { (void)static_cast<bool>(a); },
       "(84) : orvan::tandel::ConfigAttribute::operator bool : ", "Cannot convert value to bool"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A new sink for each case, so the count of one below means this conversion's entry alone.
    CapturingLogSink log;
    EXPECT_THROW(c.convert(bad), std::domain_error);
    ASSERT_EQ(log.entries.size(), 1u);
    const std::string& entry = log.entries[0];
    EXPECT_NE(entry.find("[exception] error: std::domain_error"), std::string::npos) << entry;
    // `where` starts at the bracket after the file name, so the check holds the reported number
    // and function but not the path the sources were built under.
    EXPECT_NE(entry.find(c.where), std::string::npos) << entry;
    EXPECT_NE(entry.find(c.message), std::string::npos) << entry;
  }
}

TEST_F(ConfigFiles, SavedFileHasTheFixedLayoutAndReadsBack) {
  // The keys are new, so set adds them through the ConfigAttribute assignments; that is why the
  // bool below is saved as "false" and not as "0".
  ConfigFile file;
  file.set<float>("app/@dt", 0.032f);
  file.set<int>("app/@mouse_hover_time", -1);
  file.set<bool>("debug/@debug_keys", false);
  const std::string out = path("config/app.cfg.xml");
  ASSERT_TRUE(file.save(out.c_str()));
  // The whole file is compared, line ends included. Elements come in the order of the table's
  // keys, "app" before "debug", whatever the order of the calls.
  EXPECT_EQ(read_bytes(out),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
            "<root>\r\n"
            "  <app\r\n"
            "    dt=\"0.0320000015\"\r\n"
            "    mouse_hover_time=\"-1\"/>\r\n"
            "  <debug\r\n"
            "    debug_keys=\"false\"/>\r\n"
            "</root>\r\n");
  EXPECT_EQ(file_well_formed_error(out), "");

  // A second object, so that the values can only come from the file. Each default differs from the
  // saved value, and a key that was not read would show.
  ConfigFile again;
  ASSERT_TRUE(again.load(out.c_str()));
  EXPECT_EQ(again.elements().size(), 2u);
  EXPECT_EQ(again.get<float>("app/@dt", 0.0f), 0.032f);
  EXPECT_EQ(again.get<int>("app/@mouse_hover_time", 0), -1);
  EXPECT_FALSE(again.get<bool>("debug/@debug_keys", true));
  EXPECT_EQ(again.get<int>("app/@missing", 12), 12);
}

TEST_F(ConfigFiles, AttributesAreWrittenInAscendingNameOrder) {
  // Set in another order than their names': the file lists them by name.
  ConfigFile file;
  file.set<int>("options/@sound_volume", 80);
  file.set<bool>("options/@full_screen", true);
  file.set<int>("options/@music_volume", 60);
  file.add("options/@acceleration", "1");
  // add does not look for the name, so the list now holds full_screen twice. The stable sort in
  // save keeps "true" ahead of "second", and only the first of equal names is written.
  file.add("options/@full_screen", "second");  // a name given twice: the first counts
  const std::string out = path("config/user.cfg.xml");
  ASSERT_TRUE(file.save(out.c_str()));
  EXPECT_EQ(read_bytes(out),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
            "<root>\r\n"
            "  <options\r\n"
            "    acceleration=\"1\"\r\n"
            "    full_screen=\"true\"\r\n"
            "    music_volume=\"60\"\r\n"
            "    sound_volume=\"80\"/>\r\n"
            "</root>\r\n");
}

TEST_F(ConfigFiles, BoolsAreWrittenAsWordsFirstAndDigitsAfterwards) {
  ConfigFile file;
  file.set<bool>("options/@full_screen", true);
  bool found = false;
  EXPECT_EQ(file.find("options/@full_screen", found)->second.text(), "true");
  // The attribute exists now, so set stores the lexical_cast text "0" where the first call stored
  // a word. The bool conversion reads both forms.
  file.set<bool>("options/@full_screen", false);
  EXPECT_EQ(file.find("options/@full_screen", found)->second.text(), "0");
  EXPECT_FALSE(file.get<bool>("options/@full_screen", true));
  file.set<float>("app/@dt", 0.032f);
  file.set<float>("app/@dt", 0.05f);
  EXPECT_EQ(file.find("app/@dt", found)->second.text(), "0.0500000007");

  // Keys: split at the last '@'; the root's own attributes use its name.
  EXPECT_FALSE(file.has_key("options/full_screen"));
  // Both keys are dropped without a word: the first has no '@', the second has nothing before it
  // and so no element path. The table keeps its two elements, "options" and "app".
  file.add("no_at_sign", "1");
  file.add("@orphan", "1");
  EXPECT_EQ(file.elements().size(), 2u);
  file.add("root/@x", "1");
  EXPECT_TRUE(file.has_key("root/@x"));
}

TEST_F(ConfigFiles, NestedElementsAndAwkwardTextsSurviveASave) {
  write_bytes(path("in.xml"),
              "<?xml version=\"1.0\"?>\n<root top=\"t\">\n  <parent>\n    <child a=\"1\" "
              "b=\"&amp;&lt;\"/>\n"
              "  </parent>\n  <parent x=\"2\"/>\n  <other y=\"3\"/>\n</root>\n");
  ConfigFile file;
  ASSERT_TRUE(file.load(path("in.xml").c_str()));
  EXPECT_EQ(file.get<std::string>("parent/child/@b", ""), "&<");
  // The root's attributes are held under "root". A save writes them as an element of that name
  // inside the outer root; as the outermost name is left out on reading, they come back under the
  // same key.
  EXPECT_TRUE(file.has_key("root/@top"));
  // Saved inside a parent and a child element opened just for it. Those carry no attributes, and
  // load makes no entry for such elements, so the element counts still agree after reading back.
  file.set<int>("parent/child/deeper/@z", 4);
  // Holds the characters an attribute value cannot carry as they are, and a line break, which XML
  // would otherwise read back as a space.
  file.add("other/@quote", "say \"hi\" & 'bye' <now>\nnext line");

  const std::string out = path("out.xml");
  ASSERT_TRUE(file.save(out.c_str()));
  EXPECT_EQ(file_well_formed_error(out), "");
  ConfigFile again;
  ASSERT_TRUE(again.load(out.c_str()));
  EXPECT_EQ(again.elements().size(), file.elements().size());
  for (const auto& [element, attributes] : file.elements()) {
    SCOPED_TRACE(element);
    ASSERT_EQ(again.elements().count(element), 1u);
    const auto& read = again.elements().at(element);
    ASSERT_EQ(read.size(), attributes.size());
    for (const auto& [name, text] : attributes) {
      bool found = false;
      auto it = again.find(element + "/@" + name, found);
      ASSERT_TRUE(found) << name;
      EXPECT_EQ(it->second.text(), text.text());
    }
  }
}

TEST_F(ConfigFiles, LoadAndSaveFailuresAreReported) {
  ConfigFile file;
  file.set<int>("a/@b", 1);
  // load clears the elements before it opens the file, so a missing file leaves an empty table and
  // not the old values.
  EXPECT_FALSE(file.load(path("missing.xml").c_str()));
  EXPECT_TRUE(file.elements().empty());

  write_bytes(path("a_file"), "x");
  // Set again, as the failed load has just emptied the table. The sink comes after that load, so
  // it counts the save's entry alone.
  file.set<int>("a/@b", 1);
  CapturingLogSink log;
  // A plain file stands where the path needs a folder, so the new file cannot be made; the last
  // check shows that the obstacle was left alone.
  EXPECT_FALSE(file.save(path("a_file/config.xml").c_str()));
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_NE(log.entries[0].find("error: configuration file not saved"), std::string::npos)
      << log.entries[0];
  EXPECT_EQ(read_bytes(path("a_file")), "x");
}

// The same failure met by every save (a link of the player's that leads
// nowhere stands at the name) is logged once; nothing is made through it.
TEST_F(ConfigFiles, TheSameFailedSaveIsLoggedOnce) {
  const std::string at = path("config.xml");
  std::filesystem::create_symlink(path("nowhere/config.xml"), at);
  ConfigFile file;
  CapturingLogSink log;
  // The bytes to write differ each time, but the failure text does not. save compares that text
  // with the last one it logged, so the second and third failures return false in silence.
  for (const int value : {1, 2, 3}) {
    file.set<int>("a/@b", value);
    EXPECT_FALSE(file.save(at.c_str()));
  }
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_NE(log.entries[0].find("configuration file not saved"), std::string::npos)
      << log.entries[0];
  EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
  EXPECT_TRUE(std::filesystem::is_symlink(at));
}

TEST_F(ConfigFiles, ADamagedFileIsReportedAndKeptWhenSavedOver) {
  // A player's options file cut short by a crash while it was written.
  const std::string file = path("config_user.cfg.xml");
  // Cut inside an attribute value on the sixth line. The options element is complete before the
  // cut, so its volume is still read.
  const std::string bytes =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n  <options\r\n"
      "    music_volume=\"80\"/>\r\n  <profile\r\n    name=\"Ann";
  write_bytes(file, bytes);
  CapturingLogSink log;
  ConfigFile config;
  ASSERT_TRUE(config.load(file.c_str()));
  EXPECT_EQ(config.get<int>("options/@music_volume", 0), 80);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_NE(log.entries[0].find("error: configuration file \"" + file +
                                "\" is damaged at line 6: "
                                "Unexpected End of File"),
            std::string::npos)
      << log.entries[0];
  EXPECT_NE(log.entries[0].find("kept as \"" + file + ".damaged\""), std::string::npos)
      << log.entries[0];
  // Named once to whoever tells the player: a copy lies beside it.
  using Damaged = ConfigFile::DamagedFile;
  // For a copy only the bare file name is told, without its folder. The second call answers an
  // empty DamagedFile, as the first one took the note away.
  EXPECT_EQ(config.take_damaged_file(), (Damaged{Damaged::Kept::copy, "config_user.cfg.xml", {}}));
  EXPECT_EQ(config.take_damaged_file(), Damaged());

  config.set<int>("options/@sound_volume", 100);
  ASSERT_TRUE(config.save(file.c_str()));
  // The second save finds its own bytes in place and writes nothing; neither save may touch the
  // copy, which must still hold the damaged bytes.
  ASSERT_TRUE(config.save(file.c_str()));
  EXPECT_EQ(read_bytes(file + ".damaged"), bytes);
  EXPECT_EQ(file_well_formed_error(file), "");

  // Elements left open at the end count as damage too.
  write_bytes(file, "<root><options music_volume=\"80\"/>");
  // The sink still holds the first load's entry, which would spoil the count below.
  log.entries.clear();
  ASSERT_TRUE(config.load(file.c_str()));
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_NE(log.entries[0].find("the file ends early"), std::string::npos) << log.entries[0];
  // The name ".damaged" is taken by other bytes, so this copy gets the next one, ".damaged2", and
  // the earlier copy is not overwritten.
  EXPECT_EQ(read_bytes(file + ".damaged2"), "<root><options music_volume=\"80\"/>");
}

// A settings file far larger than any the game writes (a sparse 4 GiB
// file) is refused before it is read, moved aside and named once; a save
// writes the file only when its bytes change.
TEST_F(ConfigFiles, AFarTooLargeFileIsRefusedUnreadAndAnUnchangedOneIsNotWritten) {
  const std::string file = path("config_user.cfg.xml");
  write_bytes(file, "");
  // Growing the file writes no data, so the test stays quick. 4 << 30 is 4294967296 bytes against
  // the 1048576 that load accepts; the wide type is needed, as the shift would overflow an int.
  std::filesystem::resize_file(file, std::uintmax_t{4} << 30);
  CapturingLogSink log;
  ConfigFile config;
  // True although nothing was read: a refused file counts as loaded and empty, while false stands
  // for one that could not be opened.
  ASSERT_TRUE(config.load(file.c_str()));
  EXPECT_TRUE(config.elements().empty());
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_NE(log.entries[0].find("far larger than the game writes"), std::string::npos)
      << log.entries[0];
  // Moved, not copied: told where it lies now.
  using Damaged = ConfigFile::DamagedFile;
  EXPECT_EQ(config.take_damaged_file(), (Damaged{Damaged::Kept::moved, file + ".damaged", {}}));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file + ".damaged"), std::uintmax_t{4} << 30);

  config.set<int>("options/@music_volume", 80);
  ASSERT_TRUE(config.save(file.c_str()));
  // Set two days back, so that a rewrite shows however coarse the file system's clock is.
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(file, long_ago);
  ASSERT_TRUE(config.save(file.c_str()));
  EXPECT_EQ(std::filesystem::last_write_time(file), long_ago);
  // 81 is as long as 80, so the file's size stays the same and only the comparison of its bytes
  // can tell that a write is needed.
  config.set<int>("options/@music_volume", 81);
  ASSERT_TRUE(config.save(file.c_str()));
  EXPECT_NE(std::filesystem::last_write_time(file), long_ago);
}

// With every name beside it taken, nothing of a damaged file can be kept:
// it stays at its name, and is told so with why it was not read.
TEST_F(ConfigFiles, ADamagedFileThatNothingCouldBeKeptOfIsToldAsLeft) {
  const std::string file = path("config_user.cfg.xml");
  // The first name carries no number, so this takes ".damaged", then ".damaged2" up to
  // ".damaged99".
  for (int number = 1; number <= 99; ++number)
    write_bytes(file + ".damaged" + (number == 1 ? std::string() : std::to_string(number)), "x");
  using Damaged = ConfigFile::DamagedFile;
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  // `make` builds the file anew for each case, and `reason` is what must be told of it. The first
  // case goes through the parser and ends on its only line; the second is refused by its size
  // beforehand.
  const Case cases[] = {
      {"cut short", [&] { write_bytes(file, "<root><options music_volume=\"80\"/>"); },
       "damaged at line 1"},
      {"far too large",
       [&] {
         write_bytes(file, "");
         std::filesystem::resize_file(file, std::uintmax_t{4} << 30);
       },
       "far larger than the game writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    CapturingLogSink log;
    ConfigFile config;
    ASSERT_TRUE(config.load(file.c_str()));
    // With nothing kept, the full path is told and not the bare name, and only this kind carries a
    // reason.
    EXPECT_EQ(config.take_damaged_file(), (Damaged{Damaged::Kept::nothing, file, c.reason}));
    EXPECT_TRUE(std::filesystem::exists(file));
    // Only the file itself goes; the taken names beside it stay and block the next case too.
    std::filesystem::remove(file);
  }
}

TEST_F(ConfigFiles, AttributeTableNumbersRepeatedElements) {
  write_bytes(path("table.xml"),
              "<root>\n"
              "  <path folder=\"Publisher\"/>\n"
              "  <list>\n"
              "    <item. a=\"1\"><sub. s=\"x\"/><sub. s=\"y\"/></item.>\n"
              "    <item.><none/></item.>\n"
              "    <item. a=\"3\"><sub. s=\"z\"/></item.>\n"
              "  </list>\n"
              "  <list><item. a=\"again\"/></list>\n"
              "</root>\n");
  XmlAttributeTable table(path("table.xml").c_str());
  ASSERT_TRUE(table.loaded());
  // Names that end in a dot get a five-digit number, counted from 1 within their parent: the sub.
  // elements begin again at 00001 in the next item.
  const std::map<std::string, std::string> expected = {
      {"path/@folder", "Publisher"},         {"list/item.00001/@a", "1"},
      {"list/item.00001/sub.00001/@s", "x"}, {"list/item.00001/sub.00002/@s", "y"},
      {"list/item.00002/@a", "3"},  // an element without attributes is not counted
      {"list/item.00002/sub.00001/@s", "z"},
  };
  std::map<std::string, std::string> read;
  // A later entry with the same key replaces an earlier one here.
  for (const auto& [key, value] : table.entries()) read[key] = value.text();
  // The second list starts its numbering again.
  EXPECT_EQ(read.erase("list/item.00001/@a"), 1u);
  // The key that both lists use is taken out on both sides, so the rest can be compared whole; its
  // value is checked on its own below.
  auto expected_without_first = expected;
  expected_without_first.erase("list/item.00001/@a");
  EXPECT_EQ(read, expected_without_first);
  // Of a key met twice the last one counts here, whereas ConfigFile finds the first.
  EXPECT_EQ(table.get<std::string>("list/item.00001/@a", ""), "again");

  std::map<std::string, ConfigAttribute> attributes;
  // Gives the element's own attributes by bare name, without "@"; the s of the sub. element below
  // it is not among them.
  table.get_attributes("list/item.00002", attributes);
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_EQ(attributes["a"].text(), "3");
  EXPECT_EQ(table.get<std::string>("path/@folder", ""), "Publisher");
  EXPECT_EQ(table.get<int>("path/@missing", 5), 5);
  EXPECT_TRUE(table.has_key("path/@folder"));

  // A failed load leaves the table empty and not with the entries of the file before.
  EXPECT_FALSE(table.load(path("missing.xml").c_str()));
  EXPECT_FALSE(table.loaded());
  EXPECT_TRUE(table.entries().empty());
}

}  // namespace
}  // namespace orvan::tandel
