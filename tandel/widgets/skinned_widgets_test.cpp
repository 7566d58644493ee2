// The framework's edit box, slide bar, list box and scroll bar with their
// looks from a skin.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/fonts/font.h"
#include "framework/imagelib_png/png_image.h"
#include "framework/resources/resource_test_support.h"
#include "framework/widgets/edit_widget.h"
#include "framework/widgets/list_widget.h"
#include "framework/widgets/slider.h"
#include "framework/widgets/widget.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skin.h"
#include "tandel/skin/skinned_test_support.h"
#include "tandel/widgets/edit_box.h"
#include "tandel/widgets/list_box.h"
#include "tandel/widgets/scroll_bar.h"
#include "tandel/widgets/scroll_bar_button.h"
#include "tandel/widgets/slidebar.h"

namespace orvan::tandel {
namespace {

// The test skin, whose groups are reached under "texts/". Here nofont and broken have a place and
// a size, but the manifest gives them no font and no thumb, which the error test relies on.
const char* const skinned_widgets_skin_body =
    "  <name position=\"10,20\" dimensions=\"200,20\">\n"
    "    <text color=\"1,2,3\"/><background color=\"9,9,9\"/>\n"
    "  </name>\n"
    "  <players position=\"0,0\" dimensions=\"100,50\">\n"
    "    <select color=\"7,7,7,200\"/>\n"
    "    <scrollbar dimensions=\"16,50\"><thumb dimensions=\"16,12\"/></scrollbar>\n"
    "  </players>\n"
    "  <nofont position=\"0,0\" dimensions=\"100,50\"/>\n"
    "  <vol position=\"5,6\" dimensions=\"100,10\"/>\n"
    "  <broken position=\"5,6\" dimensions=\"100,10\"/>\n";

// Only thumb_normal exists for the scroll bar, so the loading of its images stops at thumb_active
// and the background stays unset; the arrows have no images either.
const char* const skinned_widgets_manifest =
    "<?xml version=\"1.0\"?>\n<ResourceManifest>\n  <Resources id=\"Ui\">\n"
    "    <Font id=\"texts/players/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
    "    <Font id=\"texts/name/font\" path=\"!sys:DejaVu Sans\" size=\"10\"/>\n"
    "    <Image id=\"texts/vol/thumb\" path=\"%folder%/data/thumb.png\"/>\n"
    "    <Image id=\"texts/players/scrollbar/thumb_normal\" path=\"%folder%/data/thumb.png\"/>\n"
    "  </Resources>\n</ResourceManifest>\n";

// Member order matters: manager_ takes the address of app_ and world_ that of manager_, so each
// must be built after the one it points to. The widgets under test are locals and leave parent_
// before it goes.
class SkinnedWidgetsTest : public testing::Test {
 protected:
  SkinnedWidgetsTest() {
    std::filesystem::create_directories(world_.folder() / "data");
    // 80 pixels make the 8 by 10 image written on the next line. The file is in place before the
    // resources that name it are loaded.
    const std::vector<uint32_t> thumb(80, 0xFF336699u);
    EXPECT_TRUE(Quib::WritePngFile(world_.folder() / "data/thumb.png", thumb.data(), 8, 10));
    EXPECT_TRUE(Skin::instance()->load_resources("Ui"));
  }

  // The first direct child of the wanted type, or null; deeper widgets are not searched. The
  // wrappers keep their framework widget to themselves, so the tests reach it this way.
  template <typename W>
  W* child() {
    for (Quib::Widget* w : parent_.widgets)
      if (auto* found = dynamic_cast<W*>(w)) return found;
    return nullptr;
  }

  Quib::test::ResourceTestApp app_;
  ResourceManager manager_{&app_};
  test::SkinnedWorld world_{skinned_widgets_skin_body, "", "", &manager_, skinned_widgets_manifest};
  Quib::Widget parent_;
};

TEST_F(SkinnedWidgetsTest, EditBoxTakesItsPlaceAndColoursAndReportsChangesOncePerUpdate) {
  auto box = std::make_unique<EditBox>(parent_, "texts/name");
  Quib::EditWidget* w = child<Quib::EditWidget>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->x, 10);
  EXPECT_EQ(w->width, 200);
  EXPECT_EQ(w->colors[Quib::EditWidget::COLOR_BKG], Quib::Color(9, 9, 9, 255));
  // The skin names no outline colour, and the box then has a fully transparent one.
  EXPECT_EQ(w->colors[Quib::EditWidget::COLOR_OUTLINE], Quib::Color(0, 0, 0, 0));
  EXPECT_EQ(w->colors[Quib::EditWidget::COLOR_TEXT], Quib::Color(1, 2, 3, 255));
  int changes = 0;
  box->set_on_change([&] { ++changes; });
  w->KeyChar(L'a');
  w->KeyChar(L'b');
  // Typing alone reports nothing; the change waits for the next update.
  EXPECT_EQ(changes, 0);
  w->Update();
  // The second update has nothing new to tell, so two characters and two updates give one call.
  w->Update();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box->text(), L"ab");

  // Ids are never reused: a box made after another one went gets a new id.
  const int first = w->id;
  // The box takes its widget out of the parent as it goes.
  box.reset();
  EXPECT_EQ(child<Quib::EditWidget>(), nullptr);
  EditBox again(parent_, "texts/name");
  EXPECT_EQ(child<Quib::EditWidget>()->id, first + 1);
}

TEST_F(SkinnedWidgetsTest, EditBoxColoursAreSetAfterTheSkinsOnes) {
  EditBox box(parent_, "texts/name");
  Quib::EditWidget* w = child<Quib::EditWidget>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(box.color(EditBox::text_color), Quib::Color(1, 2, 3, 255));
  const Quib::Color red(200, 0, 0, 255), blue(0, 0, 200, 128), white(255, 255, 255, 255);
  // Setting a colour replaces the skin's value in the framework widget itself, which the checks
  // below read directly.
  box.set_color(EditBox::text_color, red);
  box.set_color(EditBox::selection_color, blue);
  box.set_color(EditBox::selected_text_color, white);
  EXPECT_EQ(w->colors[Quib::EditWidget::COLOR_TEXT], red);
  EXPECT_EQ(w->colors[Quib::EditWidget::COLOR_HILITE], blue);
  EXPECT_EQ(w->colors[Quib::EditWidget::COLOR_HILITE_TEXT], white);
  EXPECT_EQ(box.color(EditBox::selection_color), blue);
  // A colour that was not touched keeps the skin's value.
  EXPECT_EQ(w->colors[Quib::EditWidget::COLOR_BKG], Quib::Color(9, 9, 9, 255));
}

TEST_F(SkinnedWidgetsTest, SlidebarSpeaksInPercent) {
  Slidebar bar(parent_, "texts/vol");
  Quib::Slider* s = child<Quib::Slider>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->y, 6);
  int reported = -1;
  bar.set_on_change([&](int v) { reported = v; });
  // The fraction is cut, not rounded: 0.555 is 55.5 percent and is reported as 55.
  s->listener->OnSliderValue(s->id, 0.555);
  EXPECT_EQ(reported, 55);
  bar.set_value(30);
  EXPECT_DOUBLE_EQ(s->value, 0.3);
  EXPECT_EQ(bar.value(), 30);
  s->listener->OnSliderValue(s->id + 1000, 0.9);  // no such slider
  // Still 55 shows two things: set_value(30) did not call back, and neither did the value sent
  // under an unknown id, which would have given 90.
  EXPECT_EQ(reported, 55);
}

TEST_F(SkinnedWidgetsTest, MissingThumbOrFontRaisesTheSkinsError) {
  // Runs the maker and returns the error's text. The fallback text matches none of the searches
  // below, so a constructor that raises nothing fails the test.
  const auto message = [](auto make) {
    try {
      make();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("nothing raised");
  };
  EXPECT_NE(message([&] {
              Slidebar bar(parent_, "texts/broken");
            }).find("Image resource not found: texts/broken/thumb"),
            std::string::npos);
  EXPECT_NE(message([&] {
              ListBox list(parent_, "texts/nofont");
            }).find("Font resource not found: texts/nofont/font"),
            std::string::npos);
  // Neither failed constructor left a widget behind in the parent.
  EXPECT_TRUE(parent_.widgets.empty());
}

TEST_F(SkinnedWidgetsTest, ListBoxShortensLinesAndKeepsTheWholeText) {
  ListBox list(parent_, "texts/players");
  Quib::ListWidget& w = list.widget();
  EXPECT_EQ(w.colors[Quib::ListWidget::COLOR_SELECT], Quib::Color(7, 7, 7, 200));
  const std::wstring text = L"A rather long name of a player that cannot fit";
  list.add_line(text);
  list.add_line(L"Al");
  const std::wstring shown = w.GetLine(0);
  // Guards the subtractions below, which would wrap around for a shorter string.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), L"...");
  // Before the dots stands an unchanged beginning of the full text.
  EXPECT_EQ(text.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
  EXPECT_LE(w.font->StringWidth(shown), 70);
  // One character more would have been too wide.
  EXPECT_GT(w.font->StringWidth(text.substr(0, shown.size() - 2) + L"..."), 70);
  EXPECT_EQ(w.GetLine(1), L"Al");
  // The widget holds the shortened form, while the list box still returns the whole line.
  EXPECT_EQ(list.line(0), text);
}

TEST_F(SkinnedWidgetsTest, ListBoxSelectionClicksAndRemovals) {
  ListBox list(parent_, "texts/players");
  Quib::ListWidget& w = list.widget();
  std::vector<std::string> calls;
  list.set_on_select([&](int i) { calls.push_back("select " + std::to_string(i)); });
  list.set_on_double_click([&](int i) { calls.push_back("double " + std::to_string(i)); });
  for (const wchar_t* name : {L"a", L"b", L"c"}) list.add_line(name);
  w.listener->OnListClicked(w.id, 1, 2);
  w.listener->OnListClicked(w.id, 2, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"double 1", "select 2"}));
  EXPECT_EQ(list.selected_index(), 2);
  // The selected last line goes, and the selection moves up from 2 to 1, which is now the last
  // line.
  list.remove_line(2);
  EXPECT_EQ(list.selected_index(), 1);
  EXPECT_EQ(list.line(1), L"b");
  list.remove_line(0);
  list.remove_line(0);
  // With all lines gone the index is -1, not 0.
  EXPECT_EQ(list.selected_index(), -1);
  EXPECT_EQ(list.line_count(), 0);
}

// The number of lines that fit depends on the font, so the loop compares the widget's own heights
// instead of naming a line.
TEST_F(SkinnedWidgetsTest, ScrollBarComesOnceWhenLinesOverflowAndGoesWhenCleared) {
  ListBox list(parent_, "texts/players");
  Quib::ListWidget& w = list.widget();
  ScrollBar* bar = nullptr;
  for (int i = 0; i < 8; ++i) {
    list.add_line(L"line " + std::to_wstring(i));
    if (w.GetOptimalHeight() <= w.height) {
      EXPECT_EQ(list.scroll_bar(), nullptr) << i;
    } else if (bar == nullptr) {
      bar = list.scroll_bar();
      ASSERT_NE(bar, nullptr);
    } else {
      EXPECT_EQ(list.scroll_bar(), bar) << "made once";
    }
  }
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(w.scrollbar, bar);
  // The bar sits at the right edge: list width 100 less bar width 16 is 84.
  EXPECT_EQ(bar->x, 100 - 16);
  // The thumb's height in the skin, not a size worked out from the line count.
  EXPECT_EQ(bar->GetThumbSize(), 12);
  EXPECT_EQ(bar->parent, &w);
  // The up button (type 1) and a type-3 button both step back by one line.
  bar->SetValue(3);
  dynamic_cast<Quib::ButtonWidget*>(bar->upArrow)->buttonListener->OnButtonPressed(1);
  EXPECT_DOUBLE_EQ(bar->value, 2);
  // The list has followed the bar from 3 to 2, so the step went all the way from button to bar to
  // list.
  EXPECT_DOUBLE_EQ(w.position, 2);
  // The constructor adds this local button to the bar. It has to be removed again before
  // remove_all drops the bar and before it goes out of scope itself.
  ScrollBarButton three(bar, 3, "texts/players/scrollbar/buttons/up");
  three.buttonListener->OnButtonPressed(3);
  EXPECT_DOUBLE_EQ(bar->value, 1);
  bar->RemoveWidget(&three);
  list.remove_all();
  EXPECT_EQ(list.scroll_bar(), nullptr);
  // The widget's pointer is cleared along with the list box's own, so nothing refers to the
  // dropped bar.
  EXPECT_EQ(w.scrollbar, nullptr);
}

// A list that keeps a share of its scroll bar, as a screen may.
class SharingListBox : public ListBox {
 public:
  // kept refers to a pointer outside the list, so the bar can outlive the list that made it.
  SharingListBox(Quib::WidgetContainer& parent, std::shared_ptr<ScrollBar>& kept)
      : ListBox(parent, "texts/players"), kept_(kept) {}
  std::shared_ptr<ScrollBar> create_scroll_bar() override {
    kept_ = ListBox::create_scroll_bar();
    return kept_;
  }

 private:
  std::shared_ptr<ScrollBar>& kept_;
};

// Runs once with the list as the bar's holder and once with a second share outside, where the bar
// survives its list and must be fully unlinked.
TEST_F(SkinnedWidgetsTest, AListGoesWithItsScrollBarStillShown) {
  for (bool share : {false, true}) {
    std::shared_ptr<ScrollBar> kept;
    auto list = share ? std::make_unique<SharingListBox>(parent_, kept)
                      : std::make_unique<ListBox>(parent_, "texts/players");
    for (int i = 0; i < 8; ++i) list->add_line(L"line " + std::to_wstring(i));
    ASSERT_NE(list->scroll_bar(), nullptr);
    list.reset();
    EXPECT_EQ(child<Quib::ListWidget>(), nullptr);
    if (share) {
      ASSERT_NE(kept, nullptr);
      // The surviving bar has been taken out of the list's widget.
      EXPECT_EQ(kept->parent, nullptr);
      kept->step_down();  // no list any more: nothing happens
      EXPECT_DOUBLE_EQ(kept->value, 0);
    }
  }
}

TEST_F(SkinnedWidgetsTest, AScrollBarWithoutAListDoesNothing) {
  ScrollBar bar("texts/players/scrollbar");
  // A maximum of 10 with a page of 2 leaves room to move, so a value of 0 at the end is due to the
  // missing list and not to the range.
  bar.SetMaxValue(10);
  bar.SetPageSize(2);
  bar.step_down();
  // The arrow takes the same path as the direct call, through its listener to step_down.
  bar.downArrow->buttonListener->OnButtonPressed(2);
  EXPECT_DOUBLE_EQ(bar.value, 0);
}

}  // namespace
}  // namespace orvan::tandel
