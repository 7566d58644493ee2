/*
 * Checks the skin's lookups against small XML files written to a temporary folder, with a fresh
 * property registry and a new pair of skins for each test. Both skins read the same skin XML, so
 * one path can be followed into the language manager and the common manager separately. Both are
 * created without a resource manager, which leaves resource loading out of these tests. The paths
 * and the postfix are process-wide settings, so the fixture sets them before creating the skins.
 */
#include "tandel/skin/skin.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "libs/properties/property_file.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/testing/temp_folder.h"
#include "tandel/skin/animation_data.h"

namespace orvan::tandel {
namespace {

namespace fs = std::filesystem;
using math::Dimensions2;
using math::Point2;

// Binary mode keeps the line ends as given, and the temporary stream is closed at the end of the
// statement, so the file is complete before a skin reads it.
void write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each element serves an edge case: too many or too few numbers, a blank as separator, different
// spellings of true, numbers that do not convert, and two siblings with the same name.
const char* const skin_xml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<texts v=\"top\">\n"
    "  <menu>\n"
    "    <button position=\"10,20\" dimensions=\"30;40\" offset=\"10 20\" color=\"255,0,0\"/>\n"
    "    <spaced position=\"10,20,30\" color=\"255,0,0,128,7\"/>\n"
    "    <short color=\"255,0\"/>\n"
    "    <flags a=\"TRUE\" b=\"yes\" c=\"1\" d=\"\"/>\n"
    "    <numbers up=\"2.9\" down=\"-2.9\" blank=\" 5\" empty=\"\" word=\"five\"/>\n"
    "    <b x=\"1\"/>\n"
    "    <b x=\"2\"/>\n"
    "    <picture path=\"fx/%name%.png\"/>\n"
    "  </menu>\n"
    "</texts>\n";

// The title holds two placeholders for the replacement tests, and the caption is an attribute, so
// both kinds of text path are covered.
const char* const text_xml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<texts>\n"
    "  <menu><title>Farm %count% of %total%</title></menu>\n"
    "  <dlg caption=\"Hello\"/>\n"
    "</texts>\n";

class SkinTest : public testing::Test {
 protected:
  SkinTest() {
    registry_[properties::common_property_manager_id] = std::make_shared<TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] = std::make_shared<TandelPropertyManager>();
    // The registry is installed before any typed read, because those reads register their values
    // as properties in its managers.
    properties::set_property_manager_registry(&registry_);
    write(folder_ / "xml/en/skin_en.xml", skin_xml);
    write(folder_ / "xml/en/en.xml", text_xml);
    write(folder_ / "xml/common_skin.xml", skin_xml);
    set_skin_file_path(folder_ / "xml/en/skin_en.xml");
    set_skin_language_file(folder_ / "xml/en/en.xml");
    set_common_skin_file_path(folder_ / "xml/common_skin.xml");
    set_skin_postfix("en");
    // Creation reads the files at once, so the files and settings above must be in place by now.
    skin_ = &create_skin(nullptr);
    common_ = &create_common_skin(nullptr);
  }
  ~SkinTest() override {
    // The skins go first, while the registry is still installed. The global pointer is then
    // cleared because registry_ dies with the fixture.
    destroy_skin();
    destroy_common_skin();
    properties::set_property_manager_registry(nullptr);
  }
  std::string property(bool common, const std::string& group, const std::string& name) {
    properties::PropertyManager* m = properties::property_manager(common);
    properties::Properties* g = m->find_group(group);
    properties::Property* p = g ? g->find_own_property(name) : nullptr;
    return p ? p->value() : "<none>";
  }

  properties::PropertyManagerRegistry registry_;
  platform::test_support::TempFolder folder_{"skin"};
  Skin* skin_ = nullptr;
  Skin* common_ = nullptr;
};

TEST_F(SkinTest, TheTableKeysFollowTheElementPaths) {
  EXPECT_EQ(Skin::instance(), skin_);
  EXPECT_EQ(Skin::common_instance(), common_);
  EXPECT_TRUE(common_->is_common());
  const auto& table = skin_->attributes();
  EXPECT_EQ(table.at("/texts/@v"), L"top");  // a top-level element keeps a leading "/"
  EXPECT_EQ(table.count("texts/@v"), 0u);
  EXPECT_EQ(table.at("texts/menu/b/@x"), L"2");  // the later sibling wins
}

TEST_F(SkinTest, TextsAndPlaceholders) {
  EXPECT_EQ(skin_->text("texts/dlg/@caption"), L"Hello");
  EXPECT_EQ(skin_->text("texts/menu/title"), L"Farm %count% of %total%");
  EXPECT_EQ(skin_->text("menu/title"), L"menu/title");  // a missing text shows its key
  EXPECT_TRUE(skin_->text_exists("texts/dlg", "caption"));
  EXPECT_FALSE(skin_->text_exists("texts/dlg/@title"));
  // The value for "%count%" contains its own placeholder, which must survive: the search continues
  // behind the inserted text.
  EXPECT_EQ(
      skin_->formatted_text("texts/menu/title", {{L"%count%", L"3 %count%"}, {L"%total%", L"9"}}),
      L"Farm 3 %count% of 9");
  EXPECT_EQ(skin_->formatted_text("menu/%count%", {{L"%count%", L"3"}}), L"menu/%count%");
  // The common skin has no text document.
  EXPECT_EQ(common_->text("texts/dlg/@caption"), L"texts/dlg/@caption");
}

TEST_F(SkinTest, ReplacementsSetTextsAndPlainNumbers) {
  struct Case {
    int number;
    const wchar_t* text;
  };
  // Covers zero, a number long enough to show unwanted digit grouping, a negative one and the
  // smallest int, whose magnitude does not fit in an int.
  for (const Case& c : {Case{0, L"0"}, Case{1234567, L"1234567"}, Case{-42, L"-42"},
                        Case{INT_MIN, L"-2147483648"}}) {
    TextReplacements r;
    r.set(L"%total%", L"old");
    r.set(L"%total%", L"\u0141ad");  // a second set replaces the value
    r.set_number(L"%count%", c.number);
    EXPECT_EQ(skin_->formatted_text("texts/menu/title", r),
              L"Farm " + std::wstring(c.text) + L" of \u0141ad");
  }
}

TEST_F(SkinTest, SetTextCreatesAndKeepsWideCharacters) {
  // An attribute that does not exist yet and is set to an empty text receives its own name.
  skin_->set_text("texts/dlg/@title", L"");
  EXPECT_EQ(skin_->text("texts/dlg/@title"), L"title");
  // These characters lie above 0xFF, so saving has to switch the document to UTF-8 for them to
  // survive the reread below.
  const std::wstring wide = L"\x0416\x0438\x0437\x043D\x044C \x20AC";
  skin_->set_text("texts/dlg/@caption", wide);
  EXPECT_EQ(skin_->text("texts/dlg/@caption"), wide);
  // Neither "new" nor "line" exists yet, so this also covers creating a node path before its text
  // is set.
  skin_->set_text("texts/new/line", L"Line");
  EXPECT_EQ(skin_->text("texts/new/line"), L"Line");
  ASSERT_TRUE(skin_->save_texts());
  // A separate skin without a skin file reads the saved document from disk, which shows that the
  // texts were written and not merely kept in memory.
  Skin reread(nullptr, "", "en", folder_ / "xml/en/en.xml");
  EXPECT_EQ(reread.text("texts/dlg/@caption"), wide);
  EXPECT_EQ(reread.text("texts/new/line"), L"Line");
}

TEST_F(SkinTest, TypedReads) {
  EXPECT_EQ(skin_->position("texts/menu/button"), Point2<int>(10, 20));
  EXPECT_EQ(skin_->dimensions("texts/menu/button"), Dimensions2<int>(30, 40));
  // The blank is skipped and the "2" is taken as the separator, which leaves 0 as the second
  // number.
  EXPECT_EQ(skin_->offset("texts/menu/button"), Point2<int>(10, 0));   // "10 20"
  EXPECT_EQ(skin_->position("texts/menu/spaced"), Point2<int>(0, 0));  // three numbers
  EXPECT_EQ(skin_->position("texts/menu/missing"), Point2<int>(0, 0));
  EXPECT_EQ(skin_->color("texts/menu/button"), Quib::Color(255, 0, 0, 255));
  // Five numbers are given; the fourth becomes alpha and the fifth is ignored. With three numbers
  // alpha is 255, and with only two the result is opaque black.
  EXPECT_EQ(skin_->color("texts/menu/spaced"), Quib::Color(255, 0, 0, 128));
  EXPECT_EQ(skin_->color("texts/menu/short"), Quib::Color(0, 0, 0, 255));
  // Only the word "true" counts here, in whatever case; "yes", "1" and an empty value read as
  // false.
  EXPECT_TRUE(skin_->bool_value("texts/menu/flags", "a"));
  EXPECT_FALSE(skin_->bool_value("texts/menu/flags", "b"));
  EXPECT_FALSE(skin_->bool_value("texts/menu/flags", "c"));
  EXPECT_FALSE(skin_->bool_value("texts/menu/flags", "d"));
  EXPECT_FALSE(skin_->bool_value("texts/menu/flags", "none"));
  // Reading a missing flag still registers it, with the value "false".
  EXPECT_EQ(property(false, "texts/menu/flags", "none"), "false");
  // The fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2, not -3.
  EXPECT_EQ(skin_->int_value("texts/menu/numbers", "up"), 2);
  EXPECT_EQ(skin_->int_value("texts/menu/numbers", "down"), -2);
  EXPECT_FLOAT_EQ(skin_->float_value("texts/menu/numbers", "up"), 2.9f);
  EXPECT_EQ(skin_->int_value("texts/menu/numbers", "word", 7), 7);
  EXPECT_EQ(skin_->string_value("texts/menu/picture", "path"), "fx/%name%.png");
  EXPECT_EQ(skin_->string_value("texts/menu/none", "path"), "");
  // Values of the language skin go to the language manager.
  EXPECT_EQ(property(false, "texts/menu/button", "position"), "10; 20");
  EXPECT_EQ(property(true, "texts/menu/button", "position"), "<none>");
  // Called for its side effect: the property appears in the common manager only once the common
  // skin has read the value.
  common_->position("texts/menu/button");
  EXPECT_EQ(property(true, "texts/menu/button", "position"), "10; 20");
}

TEST_F(SkinTest, UnreadableNumbersRaiseTheCastError) {
  // " 5" fails for its leading blank, "" has no digits, and "missing" is not in the file at all.
  // The three share one message.
  for (const char* name : {"blank", "empty", "missing"}) {
    try {
      skin_->int_value("texts/menu/numbers", name);
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Attempt to read incorrect value of parameter '") + name +
                    "' on a path 'texts/menu/numbers'");
    }
  }
  // A stored property that does not convert raises even with a default.
  TandelPropertyHolder holder("texts/menu/numbers", false);
  // Stored directly as a property, unlike "word" in the file, for which a default of 7 was
  // accepted in TypedReads.
  holder.value("bad", "x1");
  EXPECT_THROW(skin_->float_value("texts/menu/numbers", "bad", 1.0f), std::runtime_error);
}

TEST_F(SkinTest, AnEditedPropertyWinsOverTheFile) {
  // This first read creates the property that is edited below; the group is looked up only
  // afterwards.
  EXPECT_EQ(skin_->position("texts/menu/button"), Point2<int>(10, 20));
  properties::Properties* group =
      properties::property_manager(false)->find_group("texts/menu/button");
  ASSERT_NE(group, nullptr);
  group->find_own_property("position")->set_value("70; 80");
  EXPECT_EQ(skin_->position("texts/menu/button"), Point2<int>(70, 80));
}

TEST_F(SkinTest, AValueUnderTheOtherManagerIsMovedOver) {
  TandelPropertyHolder stored("texts/menu/moved", true);  // in the common manager
  stored.value("label", "from common");
  // The existence check itself brings the value over, so the language manager holds it before any
  // typed read.
  EXPECT_TRUE(skin_->value_exist("texts/menu/moved/@label"));
  EXPECT_EQ(property(false, "texts/menu/moved", "label"), "from common");
  EXPECT_EQ(skin_->string_value("texts/menu/moved", "label"), "from common");
  EXPECT_TRUE(skin_->value_exist("texts/menu/b", "x"));
  EXPECT_FALSE(skin_->value_exist("texts/menu/b/@y"));
  // Without "@" the argument is not a reference, which raises instead of answering false.
  EXPECT_THROW(skin_->value_exist("texts/menu/b/x"), std::runtime_error);
  std::string out = "kept";
  EXPECT_FALSE(skin_->try_string_value("texts/menu/b", "y", out));
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(skin_->try_string_value("texts/menu/b", "x", out));
  EXPECT_EQ(out, "2");
}

TEST_F(SkinTest, FilesAndSettings) {
  EXPECT_EQ(skin_->file_path("texts/menu/picture", {{"%name%", "spark"}}), "data/fx/spark.png");
  set_data_root("res");
  EXPECT_EQ(data_root(), "res/");
  set_data_root("res\\");
  EXPECT_EQ(data_root(), "res\\");
  // The data root outlives the fixture, so the default is put back for the tests that follow.
  set_data_root("data/");
  EXPECT_EQ(skin_->image_file("data/none.png"), nullptr);  // no application: nothing loads
  EXPECT_EQ(skin_->font_file(""), nullptr);
  // Frame data beside a strip file is found through the file's name.
  AnimationOptimizedData frames;
  frames.add_frame(AnimationFrame{{1, 2}, {0, 0}, {4, 4}});
  frames.set_frame_size({4, 4});
  fs::create_directories(folder_ / "fx");
  // The frame data for "walk.png" is looked for as "walk_anim.dat" in the same folder; "run.png"
  // has no such file and yields null.
  ASSERT_TRUE(frames.save(folder_ / "fx/walk_anim.dat"));
  auto data = skin_->animation_data(folder_ / "fx/walk.png");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->frame_count(), 1u);
  // Compares the pointers, so a second load with equal content would fail here.
  EXPECT_EQ(skin_->animation_data(folder_ / "fx/walk.png"), data);  // cached
  EXPECT_EQ(skin_->animation_data(folder_ / "fx/run.png"), nullptr);
  set_screen_size(800, 600);
  EXPECT_EQ(screen_size(), Point2<int>(800, 600));
  int v[5];
  // Three numbers are asked for and two are present, so the count shows where reading stopped.
  EXPECT_EQ(parse_ints("10 ; 20", v, 3), 2);
  EXPECT_EQ(parse_ints("10 20", v, 3), 2);
  EXPECT_EQ(v[1], 0);
}

}  // namespace
}  // namespace orvan::tandel
