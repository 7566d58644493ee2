/*
 * Runs screens through a ScreenSystem and a widget manager on a 64 x 48 screen, with a small skin
 * and one picture written for the purpose. Pushes and pops are queued and take effect at the next
 * tick(), so the tests tick before they look at the outcome. They then check the log of the show
 * and hide hooks, the order and flags of the widgets, or the pixels of a frame drawn into memory.
 * Several tests rely on when a screen is constructed, since its shade's alpha depends on the modal
 * count at that moment.
 */
#include "tandel/controls/basic_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/widgets/widget_flags.h"
#include "libs/config/config_value.h"
#include "platform/window_messages.h"
#include "tandel/controls/background_animation.h"
#include "tandel/controls/basic_screen_test_support.h"
#include "tandel/controls/basic_static.h"
#include "tandel/controls/dispatch_test_support.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skinned_test_support.h"

namespace orvan::tandel {
namespace {

using math::Dimensions2;
using math::Point2;
using test::LoggingScreen;
using test::pixel;
using test::SkinnedWorld;
using Log = std::vector<std::string>;

// Packed as ARGB with full alpha, the form in which the picture is written and pixels are read
// back.
constexpr uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;

// The group of the screen "texts/resourced" holds its background picture.
const char* const basic_screen_manifest =
    "<?xml version=\"1.0\"?>\n<ResourceManifest>\n"
    "  <Resources id=\"texts/resourced\">\n"
    "    <Image id=\"texts/resourced/background\" path=\"%folder%/data/bg.png\"/>\n"
    "  </Resources>\n</ResourceManifest>\n";

// The picture is 16 x 12, so "main" stretches it four times, "exact" shows it as it is and
// "sizeless" must take its size from it. "missing" names a file that does not exist. "scene"
// leaves out the file extension, "named" has it, and "picture" names an ordinary picture where a
// 3-D scene is expected.
const char* const basic_screen_skin_body =
    "  <main dimensions=\"64,48\"><background-image path=\"bg.png\"/></main>\n"
    "  <exact dimensions=\"16,12\"><background-image path=\"bg.png\"/></exact>\n"
    "  <sizeless><background-image path=\"bg.png\"/></sizeless>\n"
    "  <missing dimensions=\"10,10\"><background-image path=\"none.png\"/></missing>\n"
    "  <dialog dimensions=\"32,24\"/>\n"
    "  <small dimensions=\"8,8\"/>\n"
    "  <scene dimensions=\"20,10\"><backgroundA3D-image path=\"scene\"/></scene>\n"
    "  <named dimensions=\"20,10\"><backgroundA3D-image path=\"named.a3d\"/></named>\n"
    "  <picture dimensions=\"32,24\"><backgroundA3D-image path=\"data/bg.png\"/></picture>\n"
    "  <resourced dimensions=\"64,48\"/>\n";

// Fills its area with a colour that shows the time it was drawn at.
class FakeScene : public BackgroundAnimation {
 public:
  // The red channel holds the time in milliseconds, so a test can read the elapsed time from a
  // pixel: 0.125 s gives 125. Times above 0.255 s would leave the channel's range.
  void render(Quib::Graphics& g, int x, int y, float time) override {
    g.SetColor({static_cast<int>(time * 1000.0f), 0, 200, 255});
    g.FillRect(x, y, 20, 10);
  }
};

class ScreenTest : public testing::Test {
 protected:
  // The screen size is set before a test builds its screens, because a screen sizes its shade and
  // its effect control when constructed.
  ScreenTest() {
    set_screen_size(64, 48);
    set_data_root(world_.folder() / "data");
    std::filesystem::create_directories(world_.folder() / "data");
    // A 16 x 12 picture of four quadrants.
    std::vector<uint32_t> pixels(16 * 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        pixels[y * 16 + x] = y < 6 ? (x < 8 ? red : green) : (x < 8 ? blue : white);
    EXPECT_TRUE(Quib::WritePngFile(world_.folder() / "data/bg.png", pixels.data(), 16, 12));
  }
  // These settings outlive the fixture, so they are put back for the tests that follow. The loader
  // must go too: the one from the 3-D test refers to a local variable of that test.
  ~ScreenTest() override {
    set_screen_size(800, 600);
    set_data_root("data/");
    set_background_animation_loader(nullptr);
  }
  void send(uint32_t message, uint32_t wparam = 0, int32_t lparam = 0) {
    system_.on_window_message(message, wparam, lparam);
  }

  // The order of the members matters: the resources use the app, the skinned world uses the
  // resources and the system uses the manager. They are destroyed in reverse, after the screens
  // local to a test body.
  Quib::QuibAppBase app_;  // loads the picture files
  ResourceManager resources_{&app_};
  SkinnedWorld world_{basic_screen_skin_body, "", "", &resources_, basic_screen_manifest};
  Quib::WidgetManager manager_{nullptr};
  ScreenSystem system_{&manager_};
  Log log_;
};

// Each screen is built only after the one before it has been pushed and ticked, so that the modal
// count it reads is up to date.
TEST_F(ScreenTest, ASkinnedScreenWithTwoModalShadesMatchesTheGolden) {
  LoggingScreen main(system_, "texts/main", &log_, "main");
  system_.push_screen(main);
  system_.tick();
  LoggingScreen dialog(system_, "texts/dialog", &log_, "dialog");
  dialog.overlay = Quib::Color(255, 255, 0, 255);
  // No modal screen is on the stack yet: 128 / (0 + 1).
  EXPECT_EQ(dialog.shade_control().color().alpha, 128);
  system_.push_modal_screen(dialog);
  system_.tick();
  LoggingScreen small(system_, "texts/small", &log_, "small");
  small.overlay = Quib::Color(0, 255, 255, 255);
  // The dialog now counts as one modal screen: 128 / (1 + 1).
  EXPECT_EQ(small.shade_control().color().alpha, 64);
  EXPECT_FLOAT_EQ(small.shade(), 64.0f / 255.0f);
  system_.push_modal_screen(small);
  system_.tick();

  // The modal roots are centred on the screen.
  EXPECT_EQ(dialog.control().position(), Point2<int>(16, 12));
  // Half of what the root leaves free: (64 - 8) / 2 = 28 and (48 - 8) / 2 = 20.
  EXPECT_EQ(small.control().position(), Point2<int>(28, 20));
  EXPECT_FALSE(main.shade_control().is_visible());  // a plain screen's shade stays hidden
  EXPECT_TRUE(dialog.shade_control().is_visible());

  auto image = test::draw_all(manager_, 64, 48);
  Quib::drawtest::ExpectMatchesGolden(*image, "modal_shades.png");
}

// The probes sit at the edges of quadrants, where a wrong scale would show another colour.
// Unscaled, (8, 0) is the first green column, and (7, 6) is the last blue column in the first
// lower row.
TEST_F(ScreenTest, ABackgroundPictureIsStretchedOnlyWhenSizesDiffer) {
  struct Case {
    const char* path;
    Dimensions2<int> size;
    Point2<int> probe;
    uint32_t expected;
  } cases[] = {
      {"texts/main", {64, 48}, {63, 47}, white},   // 16 x 12 stretched four times
      {"texts/main", {64, 48}, {31, 23}, red},     // the top-left quadrant covers 32 x 24
      {"texts/exact", {16, 12}, {8, 0}, green},    // drawn unscaled
      {"texts/sizeless", {16, 12}, {7, 6}, blue},  // takes the picture's size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.probe.x()));
    LoggingScreen screen(system_, c.path, nullptr, "s");
    auto& root = static_cast<ScreenControl&>(screen.control());
    ASSERT_NE(root.background_image(), nullptr);
    EXPECT_EQ(root.dimensions(), c.size);
    system_.push_screen(screen);
    system_.tick();
    auto image = test::draw_all(manager_, 64, 48);
    EXPECT_TRUE(test::near_color(pixel(*image, c.probe.x(), c.probe.y()), c.expected));
    // The screen leaves the tree before the next case, which would otherwise draw over its
    // picture.
    system_.pop_screen();
    system_.tick();
    EXPECT_TRUE(manager_.widgets.empty());
  }
  // A missing picture draws nothing and raises nothing.
  LoggingScreen missing(system_, "texts/missing", nullptr, "m");
  EXPECT_EQ(static_cast<ScreenControl&>(missing.control()).background_image(), nullptr);
}

// The inner block ends the screen's life, so the check after it sees what the destructor did to
// the group.
TEST_F(ScreenTest, AScreensResourceGroupLivesAsLongAsTheScreen) {
  {
    LoggingScreen screen(system_, "texts/resourced", nullptr, "r");
    EXPECT_TRUE(resources_.IsGroupLoaded("texts/resourced"));
    // Without a picture in the skin the group's "<path>/background" is shown.
    auto& root = static_cast<ScreenControl&>(screen.control());
    EXPECT_EQ(root.background_image(), Skin::instance()->find_image("texts/resourced/background"));
    ASSERT_NE(root.background_image(), nullptr);
    system_.push_screen(screen);
    system_.tick();
    auto image = test::draw_all(manager_, 64, 48);
    EXPECT_TRUE(test::near_color(pixel(*image, 63, 47), white));
    system_.pop_screen();
    system_.tick();
  }
  EXPECT_FALSE(resources_.IsGroupLoaded("texts/resourced"));
  // An empty path must load no group at all, not one with an empty name.
  LoggingScreen unnamed(system_, "", nullptr, "u");
  EXPECT_FALSE(resources_.IsGroupLoaded(""));
}

TEST_F(ScreenTest, AThreeDBackgroundComesFromTheCommonSkinAndAdvancesEachStep) {
  // The scene files are found by relative names, so the world's folder becomes the current one.
  // What they contain does not matter, since the fake loader never opens them.
  platform::test_support::ScopedCurrentFolder here(world_.folder().Path());
  test::write_file(world_.folder() / "scene.a3d", "scene");
  test::write_file(world_.folder() / "named.a3d", "scene");
  std::vector<std::string> loaded;
  // Records each path it is asked for; the list shows both how names are completed and which
  // screens use the loader at all.
  set_background_animation_loader([&](const std::string& path) {
    loaded.push_back(path);
    return std::make_shared<FakeScene>();
  });
  LoggingScreen scene(system_, "texts/scene", nullptr, "scene");
  LoggingScreen named(system_, "texts/named", nullptr, "named");
  LoggingScreen picture(system_, "texts/picture", nullptr, "picture");
  // "scene" gains its extension and "named.a3d" is left as it is. The third screen finds a picture
  // and so never reaches the loader.
  EXPECT_EQ(loaded, (std::vector<std::string>{"scene.a3d", "named.a3d"}));
  auto& root = static_cast<ScreenControl&>(scene.control());
  EXPECT_TRUE(root.has_background_animation());
  EXPECT_EQ(root.background_image(), nullptr);
  // A value naming an existing picture shows the picture.
  auto& picture_root = static_cast<ScreenControl&>(picture.control());
  EXPECT_FALSE(picture_root.has_background_animation());
  ASSERT_NE(picture_root.background_image(), nullptr);
  EXPECT_EQ(picture_root.background_image()->GetWidth(), 16);

  system_.push_screen(scene);
  system_.tick();  // the step advances the scene by "app/@dt"
  // The first tick both shows the screen and updates it, so after the second the scene has
  // advanced by two steps.
  system_.tick();
  auto image = test::draw_all(manager_, 64, 48);
  EXPECT_EQ(pixel(*image, 0, 0),
            Quib::Color(static_cast<int>(2 * config_dt.get() * 1000.0f), 0, 200, 255).ToARGB());
}

// The dialog is counted between its before_show and after_show and uncounted between its
// before_hide and after_hide. The main screen logs nothing when the dialog covers or uncovers it,
// as it never leaves the stack.
TEST_F(ScreenTest, ModalCountsChangeAroundTheShowAndHideHooks) {
  LoggingScreen main(system_, "texts/main", &log_, "main");
  LoggingScreen dialog(system_, "texts/dialog", &log_, "dialog");
  system_.push_screen(main);
  system_.push_modal_screen(dialog);
  system_.tick();
  EXPECT_EQ(system_.modal_screen_count(), 1);
  system_.pop_screen();
  system_.tick();
  EXPECT_EQ(system_.modal_screen_count(), 0);
  EXPECT_EQ(log_, (Log{"main before_show modal=0", "main after_show modal=0",
                       "dialog before_show modal=0", "dialog after_show modal=1",
                       "dialog before_hide modal=1", "dialog after_hide modal=0"}));
  // Shade under the root, both above what was pushed before.
  EXPECT_EQ(manager_.widgets.size(), 2u);
  // The same object can be pushed again after a pop; its shade and root return to the tree as a
  // new pair on top.
  system_.push_modal_screen(dialog);
  system_.tick();
  ASSERT_EQ(manager_.widgets.size(), 4u);
  // The list runs from the bottom of the picture to the top.
  auto it = manager_.widgets.begin();
  EXPECT_EQ(*it++, main.shade_control().widget());
  EXPECT_EQ(*it++, main.control().widget());
  EXPECT_EQ(*it++, dialog.shade_control().widget());
  EXPECT_EQ(*it++, dialog.control().widget());
}

// Destroying a screen must clean up after it whether or not it was popped first, and without
// disturbing the screens around it.
TEST_F(ScreenTest, ADialogClosedByPopAndResetLeavesTheTreeAndTheModalCount) {
  LoggingScreen main(system_, "texts/main", &log_, "main");
  system_.push_screen(main);
  system_.tick();
  // Closed the natural way, with the pop queued or already run, or dying
  // while covered by another dialog.
  enum Close { pop_then_reset, reset_on_top, reset_under_another };
  for (Close close : {pop_then_reset, reset_on_top, reset_under_another}) {
    auto dialog = std::make_unique<LoggingScreen>(system_, "texts/dialog", &log_, "dialog");
    // Also proves that the round before left no modal screen counted; one left over would give 64.
    EXPECT_EQ(dialog->shade_control().color().alpha, 128) << close;
    system_.push_modal_screen(*dialog);
    system_.tick();
    std::unique_ptr<LoggingScreen> cover;
    if (close == reset_under_another) {
      cover = std::make_unique<LoggingScreen>(system_, "texts/small", &log_, "cover");
      system_.push_modal_screen(*cover);
      system_.tick();
      EXPECT_EQ(system_.modal_screen_count(), 2) << close;
    }
    if (close == pop_then_reset) system_.pop_screen();
    // Fetched now because the dialog cannot be asked for them after the reset.
    const Quib::Widget* root = dialog->control().widget();
    const Quib::Widget* shade = dialog->shade_control().widget();
    dialog.reset();
    // Checked before the tick: the destructor itself lowers the count, even with the pop still
    // queued. Only a covering dialog remains counted.
    EXPECT_EQ(system_.modal_screen_count(), cover ? 1 : 0) << close;
    EXPECT_FALSE(manager_.HasWidget(const_cast<Quib::Widget*>(root))) << close;
    EXPECT_FALSE(manager_.HasWidget(const_cast<Quib::Widget*>(shade))) << close;
    system_.tick();
    cover.reset();
    system_.tick();
    EXPECT_EQ(system_.modal_screen_count(), 0) << close;
    // A pop still queued when its dialog died must not remove the main screen in its place.
    EXPECT_EQ(system_.top_screen(), &main) << close;
  }
  LoggingScreen next(system_, "texts/dialog", &log_, "next");
  EXPECT_EQ(next.shade_control().color().alpha, 128);
}

// The cover is pushed as a plain screen, not a modal one, which deactivates the screen below it
// but leaves its widgets in the manager.
TEST_F(ScreenTest, ACoveredScreenStaysInTheTreeButNeitherDrawsNorUpdates) {
  LoggingScreen main(system_, "texts/main", &log_, "main");
  LoggingScreen cover(system_, "texts/dialog", &log_, "cover");
  system_.push_screen(main);
  system_.tick();
  const Quib::FlagsMod active = main.control().widget()->widgetFlagsMod;
  // Everything but the dirty mark on each update: it draws where marked.
  EXPECT_EQ(active.addFlags, 0x3F & ~Quib::WidgetFlag::MarkDirty);
  EXPECT_EQ(active.removeFlags, 0);
  system_.push_screen(cover);
  system_.tick();
  EXPECT_TRUE(manager_.HasWidget(main.control().widget()));
  EXPECT_EQ(main.control().widget()->widgetFlagsMod.addFlags, 0);
  EXPECT_EQ(main.control().widget()->widgetFlagsMod.removeFlags, 0x3F);
  auto image = test::draw_all(manager_, 64, 48);
  // The cover is 32 x 24 and not centred, so (40, 30) lies outside it; zero means that nothing was
  // drawn there.
  EXPECT_EQ(pixel(*image, 40, 30), 0u);  // the main screen's picture is not drawn
}

TEST_F(ScreenTest, AModalRootIsCentredEachTimeItBecomesTheTop) {
  LoggingScreen main(system_, "texts/main", nullptr, "main");
  LoggingScreen dialog(system_, "texts/dialog", nullptr, "dialog");
  LoggingScreen small(system_, "texts/small", nullptr, "small");
  system_.push_screen(main);
  system_.push_modal_screen(dialog);
  system_.tick();
  // Moves the dialog away from its centred place, to tell apart a root that is centred anew from
  // one that was never moved.
  dialog.control().set_position({0, 0});
  system_.push_modal_screen(small);
  system_.tick();
  // Being covered does not move the root. Only the pop below, which makes the dialog the top
  // screen again, brings it back to (16, 12).
  EXPECT_EQ(dialog.control().position(), Point2<int>(0, 0));
  system_.pop_screen();
  system_.tick();
  EXPECT_EQ(dialog.control().position(), Point2<int>(16, 12));
  EXPECT_EQ(main.control().position(), Point2<int>(0, 0));  // not modal: left in place
}

// Input is offered to the controls first, and the top screen's own hook runs only for what they
// left. The lower button fills the main screen, so it would notice whatever passed through the
// dialog.
TEST_F(ScreenTest, ClicksAndKeysReachTheTopScreenOnlyWhenNoControlTookThem) {
  LoggingScreen main(system_, "texts/main", &log_, "main");
  LoggingScreen dialog(system_, "texts/dialog", &log_, "dialog");
  test::RecordingControl lower_button(nullptr, "lower_button");
  lower_button.set_dimensions({64, 48});
  main.control().add_child(lower_button);
  test::RecordingControl edit(nullptr, "edit");
  edit.set_dimensions({4, 4});
  // Takes Enter (key 13) and nothing else, so Escape (27) must still reach the dialog's hook.
  edit.take = [](const events::Event& e) {
    auto* key = dynamic_cast<const KeyPressEvent*>(&e);
    return key != nullptr && key->key() == 13;
  };
  dialog.control().add_child(edit);
  system_.push_screen(main);
  system_.push_modal_screen(dialog);
  system_.tick();
  // Drops the entries of the show hooks, leaving just those caused by input.
  log_.clear();

  Log seen;
  lower_button.also = [&](const events::Event& e) {
    seen.push_back(e.taken_by() == nullptr ? "free" : "taken");
  };
  // The centred dialog starts at (16, 12), so this point lies beside it and over the lower button;
  // the click still counts as the dialog's.
  const int32_t empty_spot = static_cast<int32_t>(platform::MakeLParam(2, 2));
  send(message::mouse_move, 0, empty_spot);
  send(message::left_down, 0, empty_spot);
  send(message::key_down, 13);  // the edit control takes Enter
  send(message::key_down, 27);
  EXPECT_EQ(log_, (Log{"dialog click", "dialog escape"}));
  // The lower screen's control sees only the move, taken by the dialogue.
  EXPECT_EQ(seen, (Log{"taken"}));

  // Past a double press's time: Enter and Escape come anew.
  system_.pop_screen();
  for (int i = 0; i < 20; ++i) system_.tick();
  log_.clear();
  send(message::key_down, 13);
  // From here on the button takes every event, so Escape no longer reaches the main screen, while
  // the Enter sent before it did.
  lower_button.take = [](const events::Event&) { return true; };
  send(message::key_down, 27);
  EXPECT_EQ(log_, (Log{"main enter"}));
}

// The screen is never pushed, as the flags are written straight to its widgets. Going back must
// clear the flag from the remove mask as well as set it in the add mask, or the two would
// contradict each other.
TEST_F(ScreenTest, MouseTransparencyReachesRootAndShade) {
  LoggingScreen dialog(system_, "texts/dialog", nullptr, "dialog");
  dialog.set_mouse_transparent(true);
  EXPECT_TRUE(dialog.control().widget()->widgetFlagsMod.removeFlags & Quib::WidgetFlag::Mouse);
  EXPECT_EQ(dialog.shade_control().widget()->widgetFlagsMod.removeFlags, Quib::WidgetFlag::Mouse);
  dialog.set_mouse_transparent(false);
  EXPECT_TRUE(dialog.control().widget()->widgetFlagsMod.addFlags & Quib::WidgetFlag::Mouse);
  EXPECT_FALSE(dialog.control().widget()->widgetFlagsMod.removeFlags & Quib::WidgetFlag::Mouse);
  EXPECT_EQ(dialog.shade_control().widget()->widgetFlagsMod.addFlags, Quib::WidgetFlag::Mouse);
}

TEST_F(ScreenTest, SetShadeRoundsTheAlphaAndSetShownCoversTheShade) {
  LoggingScreen main(system_, "texts/main", nullptr, "main");
  LoggingScreen dialog(system_, "texts/dialog", nullptr, "dialog");
  system_.push_screen(main);
  system_.push_modal_screen(dialog);
  system_.tick();
  dialog.set_shade(0.5f);
  EXPECT_EQ(dialog.shade_control().color().alpha, 128);  // 127.5 + 0.5
  dialog.set_shade(0.1f);
  // 0.1 * 255 is 25.5, and adding 0.5 before truncating gives 26.
  EXPECT_EQ(dialog.shade_control().color().alpha, 26);
  dialog.set_shown(false);
  EXPECT_FALSE(dialog.control().is_visible());
  EXPECT_FALSE(dialog.shade_control().is_visible());
  // Hiding and showing a plain screen must not bring up its shade, which has been hidden since
  // construction.
  main.set_shown(false);
  main.set_shown(true);
  EXPECT_FALSE(main.shade_control().is_visible());  // not modal: the shade is left alone
  EXPECT_EQ(main.size(), Point2<int>(64, 48));
}

}  // namespace
}  // namespace orvan::tandel
