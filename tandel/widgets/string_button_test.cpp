/*
 * Tests the text button against a small skin and text table: drawing, sizing, state sounds and
 * in-place label editing. The fixture builds the skin, a test font and a parent control, and each
 * test creates its button from these. The editing tests send keys to a listener and then read the
 * text table, where the caret shows up as an underscore in the stored text. They depend on order,
 * since each key acts on the text left by the one before.
 */
#include "tandel/widgets/string_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "tandel/editor/visual_holders_manager.h"
#include "tandel/editor/visual_holders_manager_impl.h"
#include "tandel/skin/skinned_test_support.h"
#include "tandel/spots/spot_test_support.h"
#include "tandel/widgets/button_test_support.h"

namespace orvan::tandel {
namespace {

using test::SkinnedWorld;

// Canvases start in this colour, so any pixel that differs from it was drawn by the button.
constexpr uint32_t kBackground = 0xFF203040u;

// The wide entry has no label, so tests can give it a key of their own; its geometry is the same
// as that of play.
const char* const string_button_skin_body =
    "  <menu>\n"
    "    <play position=\"10,10\" dimensions=\"30,12\" label=\"Hello\"/>\n"
    "    <wide position=\"10,10\" dimensions=\"30,12\"/>\n"
    "  </menu>\n";
// The play entry holds two texts: its label attribute "Hello" is read when the button loads, and
// its content "farm" is what the key texts/menu/play yields.
const char* const text_body = "  <menu><play label=\"Hello\">farm</play><one>a</one></menu>\n";

// Every named font is the test image font; an empty name is no font.
class TestFontLoader : public StringButtonFontLoader {
 public:
  TestFontLoader(StringButton* button, Quib::Font* font)
      : StringButtonFontLoader(button), font_(font) {}
  void load_normal_font(const std::string& name) override { set_(name, 0); }
  void load_active_font(const std::string& name) override { set_(name, 1); }
  void load_disabled_font(const std::string& name) override { set_(name, 2); }

 private:
  void set_(const std::string& name, int which) {
    if (button() == nullptr) return;
    Quib::Font* font = name.empty() ? nullptr : font_;
    if (which == 0) button()->set_normal_font(font);
    if (which == 1) button()->set_active_font(font);
    if (which == 2) button()->set_disabled_font(font);
  }
  Quib::Font* font_;
};

class StringButtonTest : public testing::Test {
 protected:
  StringButtonTest() { root_.set_dimensions({200, 200}); }

  // A button of the path with the style "texts/style" and the test fonts.
  std::unique_ptr<StringButton> make(const std::string& path) {
    // A null loader makes the button create a ResourceFontLoader, and the empty default font names
    // leave it without a font.
    auto button = std::make_unique<StringButton>(root_, path, "texts/style", nullptr);
    return button;
  }
  std::unique_ptr<StringButton> make_with_fonts(const std::string& path) {
    // Ignores every font request, so the style's font properties can't replace the fonts set by
    // hand below. Its button pointer is null because no method uses it.
    struct Late : StringButtonFontLoader {
      using StringButtonFontLoader::StringButtonFontLoader;
      void load_normal_font(const std::string&) override {}
      void load_active_font(const std::string&) override {}
      void load_disabled_font(const std::string&) override {}
    };
    auto button =
        std::make_unique<StringButton>(root_, path, "texts/style", std::make_shared<Late>(nullptr));
    // The setters only mark the images invalid; a test that looks at an image or the size has to
    // trigger a render first.
    button->set_normal_font(font_.get());
    button->set_active_font(font_.get());
    button->set_disabled_font(font_.get());
    return button;
  }
  // Draws into a fresh canvas, which also renders the label if it is out of date.
  static std::unique_ptr<Quib::MemoryImage> draw(StringButton& button, int w, int h) {
    auto canvas = spot_test::make_canvas(w, h, kBackground);
    Quib::Graphics g(canvas.get());
    button.draw(g);
    return canvas;
  }

  // Declaration order matters: sounds_ writes into transcript_ and font_ is made with app_, so
  // each must come after what it uses and be destroyed before it.
  std::vector<std::string> transcript_;
  test::TranscriptSounds sounds_{transcript_};
  spot_test::FontApp app_;
  std::unique_ptr<Quib::ImageFont> font_ = spot_test::make_test_font(app_, "string_button");
  SkinnedWorld world_{string_button_skin_body, "", text_body};
  Control root_;
};

TEST_F(StringButtonTest, WithoutANormalFontNothingIsDrawnAndTheSizeStays) {
  auto button = make("texts/menu/play");
  EXPECT_EQ(button->text(), L"Hello");
  EXPECT_EQ(button->current_image(), nullptr);
  // Rendering stops before the resize when there is no normal font, so the skin's size remains.
  EXPECT_EQ(button->dimensions(), math::Dimensions2<int>(30, 12));
  EXPECT_TRUE(Quib::drawtest::ChangedPixels(*draw(*button, 40, 20), kBackground).empty());
}

TEST_F(StringButtonTest, StyleDefaultsAndTheStateSounds) {
  auto button = make("texts/menu/play");
  // The skin has no such property, so the value read back is the default that the button supplied
  // while loading.
  EXPECT_EQ(SkinnedWorld::lang_property("texts/style", "sound_path"),
            "data/sounds/buttons/simple_button_%state%");
  EXPECT_EQ(SkinnedWorld::lang_property("texts/menu/play", "align"), "left");
  // The button covers 10,10 to 40,22, so the point 12,12 is inside. The pointer has to arrive
  // before the press for the two sounds to come in this order.
  button->on_event(*test::EventAt<PositionEvent>({12, 12}));
  button->on_event(*test::EventAt<SelectPressEvent>({12, 12}));
  EXPECT_EQ(transcript_,
            (std::vector<std::string>{"simple_button_activated", "simple_button_selected"}));
}

TEST_F(StringButtonTest, StateImagesMatchTheirGolden) {
  auto button = make_with_fonts("texts/menu/play");
  // Changed after construction on purpose: the values must reach the label through the property
  // updaters.
  SkinnedWorld::set_lang_property("texts/style", "active_color", "255; 200; 0");
  SkinnedWorld::set_lang_property("texts/style", "disabled_color", "128; 128; 128");
  SkinnedWorld::set_lang_property("texts/style", "on_select_scale", "0.5");
  // Renders now, because the image pointers are read below without a draw in between.
  button->update_layout();
  // Left aligned: the skin's size.
  ASSERT_EQ(button->dimensions(), math::Dimensions2<int>(30, 12));
  // Each image is 12 high and gets a row of 13, which leaves one background line between looks;
  // look 2 starts at row 26.
  auto strip = spot_test::make_canvas(30, 4 * 13, kBackground);
  Quib::Graphics g(strip.get());
  for (int look = 0; look < 4; ++look) {
    ASSERT_NE(button->image(look), nullptr);
    g.DrawImage(button->image(look), 0, look * 13);
  }
  Quib::drawtest::ExpectMatchesGolden(*strip, "string_button_states.png");
  // Disabling alone must switch the picture to look 3, with no state event in between.
  button->disable();
  auto disabled = draw(*button, 30, 12);
  auto expected = spot_test::make_canvas(30, 12, kBackground);
  Quib::Graphics ge(expected.get());
  ge.DrawImage(button->image(3), 0, 0);
  EXPECT_TRUE(std::equal(disabled->GetBits(), disabled->GetBits() + 30 * 12, expected->GetBits()));
}

TEST_F(StringButtonTest, CenteredLabelTakesTheTextSize) {
  auto button = make_with_fonts("texts/menu/play");
  SkinnedWorld::set_lang_property("texts/menu/play", "align", "center");
  button->set_text(L"Hello");
  EXPECT_EQ(button->align(), "center");
  // The size now comes from the text and no longer from the skin's 30x12, and the property below
  // follows it.
  EXPECT_EQ(button->dimensions(), math::Dimensions2<int>(17, 8));
  EXPECT_EQ(SkinnedWorld::lang_property("texts/menu/play", "dimensions"), "17; 8");
  // From here on a render resizes only the control: it shrinks to 7x8 while the property keeps the
  // size of "Hello".
  button->disable_size_property();
  button->set_text(L"Hi");
  EXPECT_EQ(button->dimensions(), math::Dimensions2<int>(7, 8));
  EXPECT_EQ(SkinnedWorld::lang_property("texts/menu/play", "dimensions"), "17; 8");
}

TEST_F(StringButtonTest, EditingALabelInPlace) {
  auto button = make_with_fonts("texts/menu/wide");
  // The button's path and its label key are separate: geometry comes from the wide entry, text
  // from play.
  button->set_label_key("texts/menu/play");
  EXPECT_EQ(button->text(), L"farm");
  StringButtonPropEventListener editor(*button);
  const auto stored = [] { return Skin::instance()->text("texts/menu/play"); };
  // The caret starts behind the four letters of "farm", and its character is stored there.
  editor.on_begin_edit();
  EXPECT_EQ(button->caret(), 4);
  EXPECT_EQ(stored(), L"farm_");
  editor.on_char('s');
  EXPECT_EQ(button->caret(), 5);
  EXPECT_EQ(stored(), L"farms_");
  // 37 is the left key: the caret character changes places with the 's', and no letter is lost.
  editor.on_key_down(37);
  EXPECT_EQ(button->caret(), 4);
  EXPECT_EQ(stored(), L"farm_s");
  // 8 is back space, which removes the 'm' in front of the caret and keeps the 's' behind it.
  editor.on_key_down(8);
  EXPECT_EQ(button->caret(), 3);
  EXPECT_EQ(stored(), L"far_s");
  editor.on_key_down(13);
  EXPECT_EQ(stored(), L"far\n_s");
  // The button shows the stored text including the caret character, as each store reloads the
  // label.
  EXPECT_EQ(button->text(), L"far\n_s");
  // Only the caret character at index 4 is taken out; the line break typed before it stays.
  editor.on_end_edit();
  EXPECT_FALSE(button->is_label_edited());
  EXPECT_EQ(stored(), L"far\ns");
}

TEST_F(StringButtonTest, CharacterHandlerTakesEveryPrintableCharacter) {
  auto button = make_with_fonts("texts/menu/wide");
  button->set_label_key("texts/menu/one");
  StringButtonPropEventListener editor(*button);
  editor.on_begin_edit();
  // The codes of arrow keys are also the codes of '%', '&', ''' and '(' .
  for (int ch : std::initializer_list<int>{'%', '&', '\'', '(', 8, 13, 9, 'x'}) editor.on_char(ch);
  // The caret starts at 1 behind 'a' and moves on for the five accepted characters, which gives 6;
  // the codes 8, 13 and 9 add nothing.
  EXPECT_EQ(Skin::instance()->text("texts/menu/one"), L"a%&'(x_");
  EXPECT_EQ(button->caret(), 6);
}

TEST_F(StringButtonTest, RightOnAOneCharacterLabelDoesNothing) {
  auto button = make_with_fonts("texts/menu/wide");
  button->set_label_key("texts/menu/one");
  StringButtonPropEventListener editor(*button);
  editor.on_begin_edit();
  EXPECT_EQ(Skin::instance()->text("texts/menu/one"), L"a_");
  // The caret character is already last in the two-character text, so the right key has nowhere to
  // move it.
  editor.on_key_down(39);
  EXPECT_EQ(Skin::instance()->text("texts/menu/one"), L"a_");
  EXPECT_EQ(button->caret(), 1);
}

TEST_F(StringButtonTest, TheEditorDrivesTheLabelEditingOfAButton) {
  TandelVisualHoldersManager editor;
  // Has to be set before the button is built, because a button adds its listener only to a manager
  // that exists at that time.
  TandelVisualHoldersManager::set_instance(&editor);
  {
    auto button = make_with_fonts("texts/menu/wide");
    button->set_label_key("texts/menu/play");
    // The manager keys its listeners by the holder base, so the button is converted to that type
    // before the lookup.
    RectanglePropertyHolderBase* holder = button.get();
    ASSERT_EQ(editor.impl().listeners[holder].size(), 1u);
    TandelVisualHoldersEventListener& editing = **editor.impl().listeners[holder].begin();
    editing.on_begin_edit();
    // While the editor holds Shift its moves win: the keys edit nothing.
    editing.set_shift_down(true);
    editing.on_key_down(8);
    EXPECT_EQ(Skin::instance()->text("texts/menu/play"), L"farm_");
    editing.set_shift_down(false);
    editing.on_key_down(8);
    // The same key works once Shift is released, so the earlier press was ignored and not queued.
    EXPECT_EQ(Skin::instance()->text("texts/menu/play"), L"far_");
  }
  // Destroying the button must also remove its listener, which holds a raw pointer to it.
  EXPECT_TRUE(editor.impl().listeners.empty());
  // The manager is a local object, so the global instance must not go on pointing at it after the
  // test.
  TandelVisualHoldersManager::set_instance(nullptr);
}

TEST_F(StringButtonTest, DestroyingAnEditedButtonTakesTheCaretOut) {
  {
    auto button = make_with_fonts("texts/menu/wide");
    button->set_label_key("texts/menu/play");
    // The temporary listener is gone after this line; the edit stays open because its state is
    // kept in the button.
    StringButtonPropEventListener(*button).on_begin_edit();
    EXPECT_EQ(Skin::instance()->text("texts/menu/play"), L"farm_");
  }
  EXPECT_EQ(Skin::instance()->text("texts/menu/play"), L"farm");
}

}  // namespace
}  // namespace orvan::tandel
