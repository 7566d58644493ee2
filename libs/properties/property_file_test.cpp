/*
 * Exercises the XML property file by sending groups through real files in a work folder: a manager
 * is filled by hand or from literal XML, saved, and read back by a second manager. Comparisons go
 * through dump, which flattens a manager into nested sorted maps, so trees are equal when group
 * names, property names and texts agree; link and modified flags stay outside and are tested on
 * their own. Reports are caught by a log sink and a message box responder. A manager left modified
 * saves itself when destroyed, so tests either rely on that or clear the flag first.
 */
#include "libs/properties/property_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "libs/properties/tandel_property_holder.h"
#include "libs/properties/xml_test_support.h"
#include "platform/code_page.h"
#include "platform/message_box.h"

namespace orvan::tandel {
namespace {

namespace fs = std::filesystem;
using properties::Property;
using test_support::CapturingLogSink;
using test_support::file_well_formed_error;
using test_support::read_bytes;
using test_support::write_bytes;

using GroupDump = std::map<std::string, std::map<std::string, std::string>>;

// The entry is created before the properties are visited, so a group without properties shows up
// as an empty map and makes two dumps differ.
GroupDump dump(const properties::PropertyManager& manager) {
  GroupDump out;
  for (const auto& [name, group] : manager.groups()) {
    auto& props = out[name];
    for (const Property* p : group->properties()) props[p->name()] = p->value();
  }
  return out;
}

// Repeated calls with one group name must gather in the same group: the writing test adds b and
// then a to root/z and expects both in one element.
void add(properties::PropertyManager& manager, const std::string& group, const std::string& name,
         const std::string& value) {
  manager.add_group(group)->add_property(std::make_shared<Property>(name, value));
}

class PropertyFile : public test_support::WorkFolderTest {};

TEST_F(PropertyFile, RoundTripGivesTheGoldenBytesAndTheSameGroups) {
  TandelPropertyManager manager;
  // Repeated elements get their numbers while reading, so the expected tree has item.00001 to
  // item.00003, and the nested x hangs under the numbered item.00002.
  manager.load_file(TESTDATA_DIR "/properties_in.xml");
  const GroupDump expected = {
      {"root/bugs", {{"combo_time", "3"}, {"style", "root/styles/bug"}}},
      {"root/list/item.00001", {{"a", "1"}, {"b", "x"}}},
      {"root/list/item.00002", {{"a", "2"}}},
      {"root/list/item.00002/x", {{"v", "inner"}}},
      {"root/list/item.00003", {{"a", "3"}}},
      {"root/styles/bug",
       {{"color", "255; 0; 0; 255"}, {"name", "caf\xe9"}, {"text", "a & b <c> \"q\" it's"}}},
  };
  EXPECT_EQ(dump(manager), expected);
  // Loading must not count as a change. A manager left modified would write to its file on
  // destruction, which here is the test data itself.
  EXPECT_FALSE(manager.modified());

  // A link to another group is written as the plain text it is.
  properties::Properties* bugs = manager.find_group("root/bugs");
  // The flag sits on the property, while link() makes the other group's properties visible. The
  // color found below is not an own property of root/bugs; find_property reaches it through
  // root/styles/bug.
  bugs->find_own_property("style")->set_link(true);
  ASSERT_NE(bugs->link("root/styles/bug"), nullptr);
  EXPECT_EQ(bugs->find_property("color")->value(), "255; 0; 0; 255");

  const std::string out = path("properties.xml");
  ASSERT_TRUE(manager.save(out.c_str()));
  // Comparing bytes also fixes what a dump cannot see: element order, indentation, line ends and
  // the encoding of the accented letter.
  EXPECT_EQ(read_bytes(out), read_bytes(TESTDATA_DIR "/properties_golden.xml"));
  EXPECT_EQ(file_well_formed_error(out), "");

  TandelPropertyManager again;
  again.load_file(out);
  EXPECT_EQ(dump(again), expected);
}

TEST_F(PropertyFile, AwkwardValuesSurviveAndKeepTheFileWellFormed) {
  // Each text aims at one way to spoil an attribute. "&lt; stays literal" must come back as those
  // characters and not as "<", so its ampersand has to be escaped itself; line ends and tabs
  // written raw would be turned into spaces by XML attribute rules; the last value checks that an
  // empty text is kept as a property.
  const std::vector<std::string> values = {
      "say \"hi\"",     "a & b",       "<tag>",     "&lt; stays literal", "&amp;amp;",   "it's",
      "line 1\nline 2", "crlf\r\nend", "tab\there", "caf\xe9 \xff",       "ends with /", "",
  };
  TandelPropertyManager manager;
  // The index becomes the property name, p0 to p11, so a differing dump points straight at the
  // value that did not survive.
  for (std::size_t i = 0; i < values.size(); ++i)
    add(manager, "root/v", "p" + std::to_string(i), values[i]);
  add(manager, "root/v/child", "x", "1");  // the element with "ends with /" also has children

  const std::string out = path("values.xml");
  ASSERT_TRUE(manager.save(out.c_str()));
  EXPECT_EQ(file_well_formed_error(out), "");

  TandelPropertyManager again;
  again.load_file(out);
  EXPECT_EQ(dump(again), dump(manager));
}

TEST_F(PropertyFile, APlayerNameAboveTheBasicPlaneSurvivesTheFile) {
  // Made from UTF-8 as text typed by a player arrives: UTF-16 with a pair.
  std::wstring name;
  // The conversion must give UTF-16 units even where wchar_t is wider; a single unit for the
  // flower character would make the size check below fail.
  ASSERT_TRUE(
      platform::MultiByteToWide(platform::Utf8CodePage, "Ann \xF0\x9F\x8C\xBB caf\xC3\xA9", name));
  // Four units for "Ann " with its space, two for the pair, five for the space and "café" make 11.
  ASSERT_EQ(name.size(), 11u);
  // The character is U+1F33B. Less 0x10000 that leaves 0xF33B: its upper bits, 0x3C, give 0xD83C
  // and its lower ten bits, 0x33B, give 0xDF3B.
  EXPECT_EQ(name[4], wchar_t{0xD83C});
  EXPECT_EQ(name[5], wchar_t{0xDF3B});

  const std::string out = path("players.xml");
  {
    TandelPropertyManager manager;
    // Properties hold narrow text, so the wide name is converted on the way in and
    // read_property_text has to undo exactly that on the way out.
    add(manager, "root/player", "name", properties::to_property_text(name));
    ASSERT_TRUE(manager.save(out.c_str()));
  }
  TandelPropertyManager again;
  again.load_file(out);
  properties::Properties* player = again.find_group("root/player");
  ASSERT_NE(player, nullptr);
  std::wstring back;
  ASSERT_TRUE(properties::read_property_text(player->find_own_property("name")->value(), back));
  EXPECT_EQ(back, name);

  // A text written as ANSI before still reads as the characters it held.
  ASSERT_TRUE(properties::read_property_text("caf\xe9", back));
  EXPECT_EQ(back, L"caf\u00e9");
}

TEST_F(PropertyFile, ReadingRepeatedAndDuplicatedElements) {
  struct Case {
    const char* name;
    const char* xml;
    GroupDump groups;
  };
  // The first case shows replacement, not merging: x and y vanish with the earlier element. In the
  // second, two separate l elements share the path root/l, so their items count on as 1 and 2. In
  // the last, b keeps its attribute although the reading stops inside it, and c is lost.
  const Case cases[] = {
      {"later element of one path replaces the earlier",
       "<root><a x=\"1\" y=\"2\"/><a z=\"3\"/></root>",
       {{"root/a", {{"z", "3"}}}}},
      {"numbering restarts nowhere: counters are per path for the whole file",
       "<root><l><i. n=\"1\"/></l><l><i. n=\"2\"/></l></root>",
       {{"root/l/i.00001", {{"n", "1"}}}, {"root/l/i.00002", {{"n", "2"}}}}},
      {"a dot inside a name counts as a repeated element only at the end",
       "<root><a.b k=\"v\"/><c. k=\"w\"/></root>",
       {{"root/a.b", {{"k", "v"}}}, {"root/c.00001", {{"k", "w"}}}}},
      {"elements without attributes only nest",
       "<root><empty/><outer><inner k=\"1\"/></outer></root>",
       {{"root/outer/inner", {{"k", "1"}}}}},
      {"a file that breaks off keeps what came before",
       "<root><a k=\"1\"/><b k=\"2\">text > bad</b><c k=\"3\"/></root>",
       {{"root/a", {{"k", "1"}}}, {"root/b", {{"k", "2"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = path("in.xml");
    write_bytes(in, c.xml);
    // A fresh manager for each case keeps groups of the previous file out of the comparison.
    TandelPropertyManager manager;
    manager.load_file(in);
    EXPECT_EQ(dump(manager), c.groups);
  }

  TandelPropertyManager missing;
  // load tells about the missing file by its answer; for load_file the check is that the manager
  // stays empty.
  EXPECT_FALSE(missing.load(path("no_such_file.xml").c_str()));
  missing.load_file(path("no_such_file.xml"));
  EXPECT_TRUE(missing.groups().empty());
}

TEST_F(PropertyFile, WritingSortsCutsNumbersAndSkipsWhatHasNoName) {
  TandelPropertyManager manager;
  add(manager, "root/z", "b", "2");
  // Added after b on purpose: the expected text has a before b, so the order of adding must not
  // show in the file.
  add(manager, "root/z", "a", "1");
  add(manager, "root/a.b", "k", "v");
  // A group without properties leaves no element of its own, and none appears in the expected
  // text.
  manager.add_group("root/no_properties");
  // An empty group name gives no element to write, and neither does the empty segment between the
  // two slashes of the next one. Both properties are left out.
  add(manager, "", "lost", "1");
  add(manager, "root//gap", "lost", "2");
  add(manager, "top2", "t", "1");
  // Names the reader would split or stop at are left out, and told.
  add(manager, "root/my style", "k", "1");
  add(manager, "root/a<b", "k", "1");
  // A bad property name costs just that property: top2 is still written with its t.
  add(manager, "top2", "bad name", "1");
  add(manager, "top2", "", "1");
  CapturingLogSink log;

  // "a.b" is cut after its dot and written as "a.", the form of a repeated element. Both root
  // groups share one root element, while top2 becomes a second top-level element with its
  // attributes indented one level less.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n"
      "<root>\r\n"
      "  <a.\r\n    k=\"v\"\r\n  />\r\n"
      "  <z\r\n    a=\"1\"\r\n    b=\"2\"\r\n  />\r\n"
      "</root>\r\n\r\n"
      "<top2\r\n  t=\"1\"\r\n/>\r\n\r\n";
  EXPECT_EQ(property_file_text(manager), expected);
  EXPECT_TRUE(
      log.contains("warning: property group \"root/my style\" is not a name the file can hold"));
  EXPECT_TRUE(log.contains("warning: property group \"root/a<b\""));
  EXPECT_TRUE(log.contains("warning: property name \"top2/bad name\""));

  // Reading that back turns the cut name into a numbered one.
  const std::string out = path("cut.xml");
  ASSERT_TRUE(manager.save(out.c_str()));
  TandelPropertyManager again;
  again.load_file(out);
  // The reader takes "a." as the first repeated element of its path and numbers it 00001, so a
  // name with an inner dot does not survive a save.
  EXPECT_NE(again.find_group("root/a.00001"), nullptr);
  EXPECT_EQ(again.find_group("root/a.b"), nullptr);
}

TEST_F(PropertyFile, SaveReplacesTheFileAndKeepsTheOldContentAsBackup) {
  // The folder sub does not exist yet; the first save has to make it.
  const std::string file = path("sub/props.xml");
  TandelPropertyManager first;
  add(first, "root/a", "v", "old");
  ASSERT_TRUE(first.save(file.c_str()));  // creates the folder
  // Taken before the second save, since that is the content the backup must hold afterwards.
  const std::string old_bytes = read_bytes(file);

  TandelPropertyManager manager;
  manager.load_file(file);
  manager.find_group("root/a")->find_own_property("v")->set_value("new");
  ASSERT_TRUE(manager.modified());
  ::chmod(file.c_str(), 0444);  // a read-only file is saved all the same
  // A save an older run cut short left its "<file>.tmp": it goes, and no
  // other name beside the file does.
  write_bytes(file + ".tmp", "cut sh");
  // The name begins like the backup's ".bak" and must be neither cleaned up nor overwritten.
  write_bytes(file + ".backup", "the player's");
  // Writes to the path given to load_file and clears the flag once the save has worked.
  manager.save_if_modified();
  EXPECT_FALSE(manager.modified());

  EXPECT_EQ(read_bytes(file + ".bak"), old_bytes);
  EXPECT_NE(read_bytes(file).find("v=\"new\""), std::string::npos);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  EXPECT_EQ(read_bytes(file + ".backup"), "the player's");
  EXPECT_EQ(file_well_formed_error(file), "");
}

TEST_F(PropertyFile, FailedSaveReportsLogsAndKeepsTheModifiedFlag) {
  std::vector<platform::MessageBoxRequest> boxes;
  // Boxes are recorded and answered with OK, so no test run waits for a user and the number of
  // boxes can be checked.
  platform::MessageBoxResponder previous =
      platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& box) {
        boxes.push_back(box);
        return int(platform::IdOk);
      });
  // The temporary file cannot be made: its folder would be a file.
  write_bytes(path("blocker"), "x");
  {
    CapturingLogSink log;
    TandelPropertyManager manager;
    // The load finds nothing but still sets the path, which file_path and save_if_modified use
    // below.
    manager.load_file(path("blocker/props.xml"));
    add(manager, "root/a", "v", "1");
    EXPECT_FALSE(manager.save(manager.file_path().c_str()));
    manager.save_if_modified();
    // After two failed saves the change still counts as unsaved, so a later save can try again.
    EXPECT_TRUE(manager.modified());
    EXPECT_TRUE(log.contains("error: Properties was not saved: " + path("blocker/props.xml")));
    manager.set_modified(false);  // nothing to retry when it goes
  }
  EXPECT_TRUE(boxes.empty());  // nothing was written, nothing lost

  // The rename cannot replace the target (a folder stands there): the
  // target and the new content's temporary file are both gone from view.
  const std::string target = path("is_a_folder.xml");
  // A file cannot be renamed over a folder, so this save gets as far as the temporary file and
  // fails in the last step. The inner folder shows afterwards that the target was left alone.
  fs::create_directories(fs::path(target) / "inside");
  CapturingLogSink log;
  TandelPropertyManager manager;
  add(manager, "root/a", "v", "1");
  EXPECT_FALSE(manager.save(target.c_str()));
  EXPECT_TRUE(fs::is_directory(fs::path(target) / "inside"));
  EXPECT_FALSE(fs::exists(target + ".tmp"));
  EXPECT_TRUE(log.contains("Properties was not saved: " + target));
  manager.set_modified(false);
  // One box in all: the two saves that could not open their temporary file were logged without a
  // box, while the failed rename shows its message.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Properties was not saved: " + target);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].icon, platform::MessageBoxIcon::Information);
  EXPECT_EQ(boxes[0].buttons, platform::MessageBoxButtons::Ok);
  EXPECT_EQ(boxes[0].owner, nullptr);
  // The recorder writes into the local boxes, so it must not stay installed beyond this test.
  platform::SetMessageBoxResponder(previous);
}

TEST_F(PropertyFile, ADamagedFileIsReportedAndKeptAsACopy) {
  // The field reason is a piece of the log message, enough to tell the causes apart: a missing end
  // tag between elements, an end inside a tag, and an end tag that fits no open element.
  const struct {
    const char* what;
    const char* bytes;
    const char* reason;
  } cases[] = {
      {"cut off between elements", "<root>\n  <a k=\"1\"/>\n  <b k=\"2\"/>\n",
       "the file ends early"},
      {"cut off inside a tag", "<root>\n  <a k=\"1\"/>\n  <b k=\"2", "Unexpected End of File"},
      {"mismatched end tag", "<root>\n  <a k=\"1\"/>\n</wrong>\n<c k=\"3\"/>", "Doesn't Match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from an empty folder makes the file count below exact; copies from the previous
    // case would add to it.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const std::string file = path("props.xml");
    write_bytes(file, c.bytes);
    CapturingLogSink log;
    TandelPropertyManager manager;
    manager.load_file(file);
    // The element before the damage is kept in all three cases.
    EXPECT_NE(manager.find_group("root/a"), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    // The searched text stops before the line number, which is left unchecked.
    EXPECT_NE(log.entries[0].find("error: property file \"" + file + "\" is damaged at line "),
              std::string::npos)
        << log.entries[0];
    EXPECT_NE(log.entries[0].find(c.reason), std::string::npos) << log.entries[0];
    // The program's data: nothing is written beside it while it is read.
    EXPECT_NE(log.entries[0].find("the file is left as it is"), std::string::npos)
        << log.entries[0];
    // The distance counts directory entries: one means that props.xml is alone and reading made no
    // copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

    // Saving what was read, twice, leaves the damaged original in its copy.
    add(manager, "root/new", "v", "1");
    ASSERT_TRUE(manager.save(file.c_str()));
    add(manager, "root/new2", "v", "2");
    // The second save meets a file that is already whole. It must not put that content over the
    // copy the first save made.
    ASSERT_TRUE(manager.save(file.c_str()));
    EXPECT_EQ(read_bytes(file + ".damaged"), c.bytes);
    manager.set_modified(false);
  }

  // Another damaged file saved over is kept beside the first copy; a file
  // read whole and saved is not copied.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  const std::string file = path("props.xml");
  write_bytes(file, "<root><a k=\"1\"/>");
  TandelPropertyManager manager;
  manager.load_file(file);
  ASSERT_TRUE(manager.save(file.c_str()));
  // The same path gets a different damaged content, and the manager has to notice on this load
  // that a new copy is due.
  write_bytes(file, "<root><b k=\"1\"/>");
  manager.load_file(file);
  ASSERT_TRUE(manager.save(file.c_str()));
  EXPECT_EQ(read_bytes(file + ".damaged2"), "<root><b k=\"1\"/>");
  EXPECT_EQ(read_bytes(file + ".damaged"), "<root><a k=\"1\"/>");
  // The file now holds what the last save wrote, so it reads whole and the mark of the earlier
  // damage must be gone; otherwise a third copy would appear.
  manager.load_file(file);
  ASSERT_TRUE(manager.save(file.c_str()));
  EXPECT_FALSE(fs::exists(file + ".damaged3"));

  // A whole file is not reported.
  CapturingLogSink log;
  write_bytes(file, "<root><a k=\"1\"/></root>");
  manager.load_file(file);
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(PropertyFile, APropertyReadFromTheWrongFileMovesBetweenTheFiles) {
  const std::string lang_file = path("properties_en.xml");
  const std::string common_file = path("properties.xml");
  // The speed property sits in the language file but is to end up in the common one; title and
  // only_lang must stay where they are.
  write_bytes(lang_file, "<root><menu title=\"Play\" speed=\"5\"/><only_lang x=\"1\"/></root>");
  write_bytes(common_file, "<root><other y=\"2\"/></root>");
  {
    properties::PropertyManagerRegistry registry;
    auto common = std::make_shared<TandelPropertyManager>();
    auto lang = std::make_shared<TandelPropertyManager>();
    registry[properties::common_property_manager_id] = common;
    registry[properties::lang_property_manager_id] = lang;
    // The registry is reached through a plain pointer to this local object, so it is taken out
    // again at the end of the block.
    properties::set_property_manager_registry(&registry);
    // The game's order: the language file first, then the common one.
    lang->load_file(lang_file);
    common->load_file(common_file);
    {
      TandelPropertyHolder menu("root/menu", true);
      // The 5 comes from the language file, not from the default 1. This read also moves the
      // property, which is why both managers count as modified afterwards: one gained speed, the
      // other lost it.
      EXPECT_EQ(menu.value_int("speed", 1), 5);
    }
    EXPECT_TRUE(common->modified());
    EXPECT_TRUE(lang->modified());
    common->save_if_modified();
    lang->save_if_modified();
    properties::set_property_manager_registry(nullptr);
  }
  TandelPropertyManager common;
  common.load_file(common_file);
  TandelPropertyManager lang;
  lang.load_file(lang_file);
  // root/menu now exists in both files, each holding its own share of the properties.
  EXPECT_EQ(dump(common),
            (GroupDump{{"root/menu", {{"speed", "5"}}}, {"root/other", {{"y", "2"}}}}));
  EXPECT_EQ(dump(lang),
            (GroupDump{{"root/menu", {{"title", "Play"}}}, {"root/only_lang", {{"x", "1"}}}}));
}

TEST_F(PropertyFile, DestructorSavesAModifiedManager) {
  const std::string file = path("at_exit.xml");
  {
    TandelPropertyManager manager;
    manager.load_file(file);  // missing: an empty manager that knows its file
    add(manager, "root/defaults", "size", "10; 20");
  }
  // No save was called, so what this manager finds can only come from the destructor at the end of
  // the block.
  TandelPropertyManager again;
  again.load_file(file);
  EXPECT_EQ(dump(again), (GroupDump{{"root/defaults", {{"size", "10; 20"}}}}));
}

}  // namespace
}  // namespace orvan::tandel
