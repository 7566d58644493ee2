#include "game/world/heart_progress.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "libs/properties/property_file.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {
namespace {

constexpr uint32_t red = 0xFFFF0000;
constexpr uint32_t blue = 0xFF0000FF;

// Hearts of 4 x 4 in one colour (so a shrunk heart keeps it), the language
// properties of one indicator, and a 24 x 8 canvas read back as text:
// '.' untouched, 'R' / 'B' the heart colours drawn opaque, 'r' anything else.
class HeartProgressTest : public testing::Test {
 protected:
  HeartProgressTest() {
    registry_[properties::common_property_manager_id] =
        std::make_shared<tandel::TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] =
        std::make_shared<tandel::TandelPropertyManager>();
    properties::set_property_manager_registry(&registry_);
    for (auto [name, colour] : {std::pair{"heart", red}, std::pair{"blue_heart", blue}}) {
      Quib::MemoryImage& image = images_[name];
      image.Create(4, 4);
      for (int i = 0; i < 16; ++i) image.GetBits()[i] = colour;
    }
    HeartProgress::set_image_lookup([this](const std::string& group, const std::string& path) {
      auto found = images_.find(path);
      return group == "common" && found != images_.end() ? &found->second : nullptr;
    });
    set("max_hearts", "5");
    set("image", "heart");
  }
  ~HeartProgressTest() override {
    HeartProgress::set_image_lookup(nullptr);
    properties::set_property_manager_registry(nullptr);
  }

  static void set(const std::string& name, const std::string& text) {
    tandel::TandelPropertyHolder holder("root/hud/hearts", false);
    holder.value(name, text);
    holder.group()->find_own_property(name)->set_value(text);
  }

  // The colour as the drawing context lays it opaque on a clear canvas.
  static uint32_t drawn(uint32_t colour) {
    Quib::MemoryImage dot, canvas;
    dot.Create(1, 1);
    dot.GetBits()[0] = colour;
    canvas.Create(1, 1);
    Quib::Graphics g(&canvas);
    g.DrawImage(&dot, 0, 0);
    return canvas.GetBits()[0];
  }

  // The canvas drawn on, with the context's clip cut to the first
  // `clip_width` columns.
  static std::string picture(HeartProgress& hearts, int translate_x = 0, int clip_width = 24) {
    Quib::MemoryImage canvas;
    canvas.Create(24, 8);
    Quib::Graphics g(&canvas);
    g.IntersectClip(0, 0, clip_width, 8);
    g.Translate(translate_x, 0);
    hearts.draw(g);
    std::string out;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 24; ++x) {
        const uint32_t p = canvas.GetBits()[y * 24 + x];
        out += p == 0 ? '.' : p == drawn(red) ? 'R' : p == drawn(blue) ? 'B' : 'r';
      }
      out += '\n';
    }
    return out;
  }

  properties::PropertyManagerRegistry registry_;
  std::map<std::string, Quib::MemoryImage> images_;
};

TEST_F(HeartProgressTest, RowsOfWholeAndShrunkHeartsCentredOnThePoint) {
  struct Case {
    float full, amount;
    int translate_x;
    const char* golden;
  } cases[] = {
      // Shares of 2: three whole hearts and one at half size, centred as if 4.
      {10, 7, 0,
       "........................\n"
       "........................\n"
       "....RRRRRRRRRRRR........\n"
       "....RRRRRRRRRRRR.RR.....\n"
       "....RRRRRRRRRRRR.RR.....\n"
       "....RRRRRRRRRRRR........\n"
       "........................\n"
       "........................\n"},
      // Shares of 1: the third heart goes through the partial path at full
      // size; centred as if 4, half a heart left of the point.
      {3, 3, 0,
       "........................\n"
       "........................\n"
       "....RRRRRRRRRRRR........\n"
       "....RRRRRRRRRRRR........\n"
       "....RRRRRRRRRRRR........\n"
       "....RRRRRRRRRRRR........\n"
       "........................\n"
       "........................\n"},
      // The drawing context's translation moves the row.
      {10, 1, 3,
       "........................\n"
       "........................\n"
       "........................\n"
       "..............RR........\n"
       "..............RR........\n"
       "........................\n"
       "........................\n"
       "........................\n"},
      {10, 0, 0,
       "........................\n"
       "........................\n"
       "........................\n"
       "........................\n"
       "........................\n"
       "........................\n"
       "........................\n"
       "........................\n"},
  };
  for (const Case& c : cases) {
    HeartProgress hearts("root/hud/hearts");
    hearts.set_position({12, 2});
    hearts.set_value(c.full);
    hearts.set_extra_value(c.amount);
    EXPECT_EQ(picture(hearts, c.translate_x), c.golden) << c.full << " " << c.amount;
  }
}

TEST_F(HeartProgressTest, CentreOffsetAndTranslucency) {
  set("center_offset", "-4; 3");
  HeartProgress hearts("root/hud/hearts");
  EXPECT_EQ(hearts.center_offset(), math::Vector2<int>(-4, 3));
  hearts.set_position({12, 2});
  hearts.set_value(10);
  hearts.set_extra_value(3);  // one whole heart, one at half size
  hearts.set_alpha(0.5f);
  // Where the translucent hearts land; the whole one is blended (the
  // stretched copy's blending belongs to the image).
  std::string drawn = picture(hearts, 2);
  EXPECT_EQ(drawn.substr(5 * 25 + 6, 4), "rrrr");
  for (char& c : drawn)
    if (c != '.' && c != '\n') c = '#';
  EXPECT_EQ(drawn,
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "........................\n"
            "......####..............\n"
            "......####.##...........\n"
            "......####.##...........\n");
  struct Clamp {
    float in, out;
  } clamps[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
  for (const Clamp& c : clamps) {
    hearts.set_alpha(c.in);
    EXPECT_EQ(hearts.alpha(), c.out);
  }
}

TEST_F(HeartProgressTest, OpaqueAndTranslucentHeartsStayInsideTheClip) {
  // A redraw of a part of the screen clips the drawing to that part: hearts
  // laid outside it would fall over whatever is drawn there (and darken
  // with each redraw where they are translucent).
  for (const float alpha : {1.0f, 0.5f}) {
    HeartProgress hearts("root/hud/hearts");
    hearts.set_position({12, 2});
    hearts.set_value(10);
    hearts.set_extra_value(7);  // three whole hearts and a half one
    hearts.set_alpha(alpha);
    std::string inside = picture(hearts);
    for (size_t i = 0; i < inside.size(); ++i)
      if (i % 25 >= 10 && inside[i] != '\n') inside[i] = '.';
    EXPECT_NE(inside.find(alpha == 1.0f ? 'R' : 'r'), std::string::npos) << alpha;
    EXPECT_EQ(picture(hearts, 0, 10), inside) << alpha;
  }
}

TEST_F(HeartProgressTest, NothingWithoutAPictureOrHearts) {
  const std::string empty = std::string(8, '.') + std::string(16, '.') + "\n";
  std::string blank;
  for (int i = 0; i < 8; ++i) blank += empty;
  for (auto [name, text] : {std::pair{"image", "missing"}, std::pair{"max_hearts", "0"}}) {
    set(name, text);
    HeartProgress hearts("root/hud/hearts");
    hearts.set_position({12, 2});
    hearts.set_value(4);
    hearts.set_extra_value(4);
    EXPECT_EQ(picture(hearts), blank) << name;
    set("image", "heart");
    set("max_hearts", "5");
  }
}

TEST_F(HeartProgressTest, AnEditedPictureSwapsAtOnce) {
  HeartProgress hearts("root/hud/hearts");
  hearts.set_position({12, 2});
  hearts.set_value(2);
  hearts.set_extra_value(2);
  EXPECT_NE(picture(hearts).find('R'), std::string::npos);
  set("image", "blue_heart");
  EXPECT_EQ(hearts.image(), &images_["blue_heart"]);
  const std::string drawn = picture(hearts);
  EXPECT_EQ(drawn.find('R'), std::string::npos);
  EXPECT_NE(drawn.find('B'), std::string::npos);
}

TEST_F(HeartProgressTest, AnAmountFarAboveTheFullOneStopsAtTheEdge) {
  HeartProgress hearts("root/hud/hearts");
  hearts.set_position({12, 2});
  hearts.set_value(1);
  hearts.set_extra_value(1e9f);  // would never count down below 2^24
  const std::string drawn = picture(hearts);
  EXPECT_EQ(drawn.substr(2 * 25, 24), std::string(24, 'R'));
}

}  // namespace
}  // namespace orvan::velmora
