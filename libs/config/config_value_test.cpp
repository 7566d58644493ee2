/*
 * Checks the settings against the two shared configuration files, from loading to the saved bytes.
 * Cases that need a file write a small XML text, load it and call load_values() to run load() on
 * the registered settings, then look at get(), the raw stored text or both. The order of
 * construction, load() and load_values() decides which answer is expected.
 */
#include "libs/config/config_value.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "libs/properties/xml_test_support.h"

namespace orvan::tandel {
namespace {

namespace fs = std::filesystem;
using test_support::CapturingLogSink;
using test_support::file_well_formed_error;
using test_support::read_bytes;
using test_support::write_bytes;

class ConfigValues : public test_support::WorkFolderTest {
 protected:
  // app_config() and user_config() outlive a test, so both are loaded anew to keep one case's keys
  // from reaching the next.
  void TearDown() override {
    app_config().load("");
    user_config().load("");
    WorkFolderTest::TearDown();
  }
};

// Shows what a read or write left in the store, which get() alone cannot tell; the marker keeps a
// missing key apart from an empty text.
std::string text_of(ConfigFile& file, const std::string& key) {
  bool found = false;
  auto it = file.find(key, found);
  return found ? it->second.text() : "<missing>";
}

TEST_F(ConfigValues, ApplicationFileGainsTheLibraryDefaults) {
  // A read-only value answers false/0 until the file was loaded.
  ConfigValueReadOnly<int> late("test/@late", 7);
  EXPECT_EQ(late.get(), 0);

  const std::string file = path("config/config.cfg.xml");
  fs::create_directories(folder_ / "config");
  write_bytes(file, "<?xml version=\"1.0\"?>\n<root>\n  <zeta keep=\"1\"/>\n</root>\n");
  ASSERT_TRUE(app_config().load(file.c_str()));
  // True because five keys are missing: those of the four global settings and test/@late.
  ASSERT_TRUE(app_config().load_values());
  ASSERT_TRUE(app_config().save(file.c_str()));
  // Elements and attributes come out in name order, and the unrelated zeta element survives.
  EXPECT_EQ(read_bytes(file),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
            "<root>\r\n"
            "  <app\r\n"
            "    dt=\"0.0320000015\"\r\n"
            "    mouse_hover_time=\"-1\"\r\n"
            "    use_visual_property_holders=\"false\"/>\r\n"
            "  <debug\r\n"
            "    debug_keys=\"false\"/>\r\n"
            "  <test\r\n"
            "    late=\"7\"/>\r\n"
            "  <zeta\r\n"
            "    keep=\"1\"/>\r\n"
            "</root>\r\n");
  EXPECT_EQ(file_well_formed_error(file), "");
  EXPECT_EQ(config_dt.get(), 0.032f);
  // 0.032f * 1000 rounds to 32 in float, so the cast gives 32 and the sum 33.
  EXPECT_EQ(static_cast<int>(config_dt * 1000) + 1, 33);
  EXPECT_EQ(config_mouse_hover_time.get(), -1);
  EXPECT_FALSE(config_debug_keys);
  EXPECT_EQ(late.get(), 7);

  // A file that holds every key is left as it is.
  ASSERT_TRUE(app_config().load(file.c_str()));
  EXPECT_FALSE(app_config().load_values());
}

TEST_F(ConfigValues, AValueMadeAfterStartUpReadsTheFileAtOnce) {
  write_bytes(path("app.xml"), "<root><test there=\"4\" bad=\"x\"/></root>");
  ASSERT_TRUE(app_config().load(path("app.xml").c_str()));
  (void)app_config().load_values();
  struct Case {
    const char* key;
    int expected;
  };
  for (const Case& c : {Case{"test/@there", 4}, Case{"test/@missing", 9}, Case{"test/@bad", 9}}) {
    // Built after load_values(), so the constructor itself loads: 4 is read, the missing key is
    // written as 9 and "x" is replaced by 9.
    ConfigValueReadOnly<int> late(c.key, 9);
    EXPECT_EQ(late.get(), c.expected) << c.key;
    EXPECT_EQ(text_of(app_config(), c.key), std::to_string(c.expected)) << c.key;
  }
  ConfigValueReadOnly<float> late_float("test/@step", 0.5f);
  EXPECT_EQ(late_float.get(), 0.5f);
  // A file loaded again has not had its values read yet.
  ASSERT_TRUE(app_config().load(path("app.xml").c_str()));
  ConfigValueReadOnly<int> early("test/@there", 9);
  // Neither the stored 4 nor the default 9: the constructor skips load() until load_values() has
  // run again.
  EXPECT_EQ(early.get(), 0);
}

TEST_F(ConfigValues, HandEditedApplicationValuesAreRead) {
  write_bytes(path("app.xml"),
              "<root><app dt=\"0.05\" mouse_hover_time=\"400\"/><debug debug_keys=\"1\"/></root>");
  ASSERT_TRUE(app_config().load(path("app.xml").c_str()));
  EXPECT_TRUE(app_config().load_values());  // use_visual_property_holders was missing
  // 0.05f * 1000 gives 50, and 1 more is 51.
  EXPECT_EQ(static_cast<int>(config_dt * 1000) + 1, 51);
  EXPECT_EQ(config_mouse_hover_time.get(), 400);
  EXPECT_TRUE(config_debug_keys.get());
  EXPECT_FALSE(config_use_visual_property_holders.get());
}

TEST_F(ConfigValues, UserValuesGoToTheFileOnEveryUse) {
  UserConfigValue<int> music("options/@music_volume", 50);
  UserConfigValue<int> sound("options/@sound_volume", 100);
  UserConfigValue<bool> full_screen("options/@full_screen", true);
  // The default 50 does not show, because get() answers T() for a missing key and it is load()
  // that writes the default.
  EXPECT_EQ(music.get(), 0);  // nothing loaded yet

  write_bytes(path("user.xml"), "<root><options music_volume=\"80\"/></root>");
  ASSERT_TRUE(user_config().load(path("user.xml").c_str()));
  EXPECT_TRUE(user_config().load_values());
  EXPECT_EQ(music.get(), 80);
  EXPECT_EQ(sound.get(), 100);
  EXPECT_TRUE(full_screen);
  EXPECT_EQ(text_of(user_config(), "options/@full_screen"), "true");

  music.set(30);
  EXPECT_EQ(text_of(user_config(), "options/@music_volume"), "30");
  EXPECT_EQ(static_cast<int>(music), 30);
  full_screen = false;
  // Overwriting the attribute stores "0", where load() created it as the word "true"; both forms
  // read back as bool.
  EXPECT_EQ(text_of(user_config(), "options/@full_screen"), "0");
  EXPECT_FALSE(full_screen.get());

  ASSERT_TRUE(user_config().save(path("user.xml").c_str()));
  EXPECT_EQ(file_well_formed_error(path("user.xml")), "");

  // Two values of one key share the attribute.
  UserConfigValue<int> music_again("options/@music_volume", 50);
  // The stored 30 wins over this object's default of 50, and no load() is needed for that.
  EXPECT_EQ(music_again.get(), 30);
}

TEST_F(ConfigValues, ABadTextFallsBackToTheDefaultAndIsRepaired) {
  UserConfigValue<int> music("options/@music_volume", 50);
  UserConfigValue<bool> cursor("options/@custom_cursor", true);
  write_bytes(path("user.xml"),
              "<root><options music_volume=\"abc\" custom_cursor=\"yes\"/></root>");
  ASSERT_TRUE(user_config().load(path("user.xml").c_str()));
  // Both keys exist, so load() leaves the bad texts alone; the first get() below repairs them,
  // when the sink is in place.
  user_config().load_values();

  CapturingLogSink log;
  EXPECT_EQ(music.get(), 50);
  EXPECT_TRUE(cursor.get());
  EXPECT_EQ(text_of(user_config(), "options/@music_volume"), "50");
  EXPECT_EQ(text_of(user_config(), "options/@custom_cursor"), "1");
  EXPECT_TRUE(log.contains(
      "warning: configuration value \"options/@music_volume\" = \"abc\" is not a int"));
  EXPECT_TRUE(log.contains("Cannot convert value to Int"));  // the failure itself is still reported

  write_bytes(path("app.xml"), "<root><app dt=\"fast\"/></root>");
  ASSERT_TRUE(app_config().load(path("app.xml").c_str()));
  // A read-only setting is repaired during load() itself, so the stored text is the default before
  // get() is called.
  EXPECT_TRUE(app_config().load_values());
  EXPECT_EQ(config_dt.get(), 0.032f);
  EXPECT_EQ(text_of(app_config(), "app/@dt"), "0.0320000015");
  EXPECT_TRUE(log.contains("\"app/@dt\" = \"fast\" is not a float"));
}

TEST_F(ConfigValues, ValuesLeaveTheirFileWhenTheyGo) {
  // Counted relative to the start, so settings registered elsewhere do not matter.
  const std::size_t before = user_config().registered_values().size();
  {
    UserConfigValue<bool> temporary("options/@temporary", false);
    EXPECT_EQ(user_config().registered_values().size(), before + 1);
  }
  EXPECT_EQ(user_config().registered_values().size(), before);
  user_config().load_values();  // would touch a dead object otherwise
}

}  // namespace
}  // namespace orvan::tandel
