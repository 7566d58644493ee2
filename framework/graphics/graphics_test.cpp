/*
 * Checks what the Graphics context passes on to its destination image, and what it leaves out.
 * Most tests hand the context an image whose overrides write each call into a text log. RunCases
 * gives every table entry a new destination, source and context, lets the entry draw, then
 * compares the whole log with the expected lines. Separate tests cover box tiling, contexts made
 * without an image, and invalid arguments against a real MemoryImage, where pixels are compared
 * instead of a log.
 */
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Quib {
namespace {

std::string R(const Rect& r) {
  std::ostringstream s;
  s << r.x << "," << r.y << "," << r.width << "," << r.height;
  return s.str();
}
std::string C(const Color& c) {
  std::ostringstream s;
  // The hex text has no padding, so leading zeros are missing; an expected colour shows eight
  // digits when its alpha is 0x10 or more.
  s << std::hex << c.ToARGB();
  return s.str();
}

// Logs every drawing call it receives.
class RecordingImage : public Image {
 public:
  std::vector<std::string> log;
  // The context takes its starting clip from this size, which is why 0,0,100,80 appears in the
  // expected lines of a 100 x 80 destination.
  RecordingImage(int w, int h) {
    width = w;
    height = h;
  }
  void Add(std::ostringstream& s) { log.push_back(s.str()); }

  // The points, colour and mode are left out of the log, so a test can't notice a change in them.
  bool FillPolygon(const Point*, int count, const Rect& clip, const Color&, int, int,
                   int) override {
    std::ostringstream s;
    s << "FillPolygon " << count << " " << R(clip);
    Add(s);
    return false;
  }
  // The rectangle is logged as it arrives, already translated and clipped by the context. An empty
  // one is logged too, as 0,0,0,0.
  void FillRect(const Rect& r, const Color& c, int mode) override {
    std::ostringstream s;
    s << "FillRect " << R(r) << " " << C(c) << " " << mode;
    Add(s);
  }
  void DrawRect(const Rect& r, const Color& c, int mode) override {
    std::ostringstream s;
    s << "DrawRect " << R(r) << " " << C(c) << " " << mode;
    Add(s);
  }
  void DrawLine(double x1, double y1, double x2, double y2, const Color&, int) override {
    std::ostringstream s;
    s << "DrawLine " << x1 << "," << y1 << "," << x2 << "," << y2;
    Add(s);
  }
  void Blit(Image*, int x, int y, const Rect& src, const Color& c, int mode) override {
    std::ostringstream s;
    s << "Blit " << x << "," << y << " " << R(src) << " " << C(c) << " " << mode;
    Add(s);
  }
  // Unlike Blit, this form receives the clip as an argument, so the log shows an uncut source
  // beside the clip. Colour and mode are not logged.
  void BlitAtFloat(Image*, float x, float y, const Rect& src, const Rect& clip, const Color&,
                   int) override {
    std::ostringstream s;
    s << "BlitAtFloat " << x << "," << y << " " << R(src) << " " << R(clip);
    Add(s);
  }
  void BlitRotated(Image*, float x, float y, const Rect& src, const Rect& clip, const Color&, int,
                   double angle, float cx, float cy) override {
    std::ostringstream s;
    s << "BlitRotated " << x << "," << y << " " << R(src) << " " << R(clip) << " " << angle << " "
      << cx << "," << cy;
    Add(s);
  }
  // The flag is written as 0 or 1 at the end of the line and shows whether SetFastScaling reached
  // the image.
  void BlitStretched(Image*, const Rect& dest, const Rect& src, const Rect& clip, const Color&, int,
                     bool fast) override {
    std::ostringstream s;
    s << "BlitStretched " << R(dest) << " " << R(src) << " " << R(clip) << " " << fast;
    Add(s);
  }
  // One matrix cell, m00, stands for the whole matrix in the log: 1 for the identity, 3 for a
  // scale of 3.
  void BlitTransformed(Image*, float x, float y, const Matrix3x3& m, const Rect& clip, const Color&,
                       int, const Rect& src, bool bilinear) override {
    std::ostringstream s;
    s << "BlitTransformed " << x << "," << y << " m00=" << m.m[0][0] << " " << R(clip) << " "
      << R(src) << " " << bilinear;
    Add(s);
  }
  void BlitTexturedTriangles(Image*, const TexVertex*, int count, const Rect& clip, const Color&,
                             int, float ox, float oy, bool) override {
    std::ostringstream s;
    s << "BlitTexturedTriangles " << count << " " << R(clip) << " " << ox << "," << oy;
    Add(s);
  }
  void BlitMirrored(Image*, int x, int y, const Rect& src, const Color&, int) override {
    std::ostringstream s;
    s << "BlitMirrored " << x << "," << y << " " << R(src);
    Add(s);
  }
  void BlitStretchedMirrored(Image*, const Rect& dest, const Rect& src, const Rect& clip,
                             const Color&, int, bool) override {
    std::ostringstream s;
    s << "BlitStretchedMirrored " << R(dest) << " " << R(src) << " " << R(clip);
    Add(s);
  }
};

// One table entry: the draw function runs once on a new context, and expected holds the full log
// in call order. An empty list means that no call may reach the image.
struct DrawCase {
  const char* name;
  std::function<void(Graphics&, Image* src)> draw;
  std::vector<std::string> expected;
};

// The destination is 100 x 80; the source image 10 x 10.
void RunCases(const std::vector<DrawCase>& cases) {
  for (const DrawCase& c : cases) {
    // New objects for each entry keep a clip, translation or colour set by one case from reaching
    // the next.
    RecordingImage dest(100, 80);
    RecordingImage src(10, 10);
    Graphics g(&dest);
    c.draw(g, &src);
    EXPECT_EQ(dest.log, c.expected) << c.name;
  }
}

TEST(Graphics, FillsAndOutlines) {
  RunCases({
      {"translation 2.7 truncates toward zero",
       [](Graphics& g, Image*) {
         // 5 + 2.7 = 7.7 becomes 7; rounding to the nearest pixel would give 8.
         g.transX = 2.7f;
         g.FillRect(5, 0, 1, 1);
       },
       {"FillRect 7,0,1,1 ff000000 0"}},
      {"translation -2.7 truncates toward zero",
       [](Graphics& g, Image*) {
         // The sum is truncated, not the translation: 5 - 2.7 = 2.3 gives 2, whereas cutting -2.7
         // to -2 first would give 3. The second fill lands at -2, wholly left of the clip, and
         // still arrives as an empty rectangle.
         g.transX = -2.7f;
         g.FillRect(5, 0, 1, 1);
         g.FillRect(0, 0, 1, 1);
       },
       {"FillRect 2,0,1,1 ff000000 0", "FillRect 0,0,0,0 ff000000 0"}},
      {"alpha 0 draws nothing",
       [](Graphics& g, Image*) {
         g.SetColor(Color(1, 2, 3, 0));
         g.FillRect(0, 0, 5, 5);
         g.DrawRect(0, 0, 5, 5);
       },
       {}},
      {"fill cut to the clip",
       [](Graphics& g, Image*) {
         g.SetColor(Color(0x12345678u));
         g.SetDrawMode(1);
         // The right edge 90 + 20 = 110 is cut at 100 and the bottom 70 + 20 = 90 at 80, which
         // leaves 10 x 10.
         g.FillRect(90, 70, 20, 20);
       },
       {"FillRect 90,70,10,10 12345678 1"}},
      {"DrawRect inside the clip is one call",
       [](Graphics& g, Image*) { g.DrawRect(0, 0, 10, 5); },
       {"DrawRect 0,0,10,5 ff000000 0"}},
      {"DrawRect across the clip is four fills",
       [](Graphics& g, Image*) {
         // The outline of a 10 x 5 rectangle reaches column 10 and row 5. The sides run from row 1
         // for 4 rows, so no corner is painted twice. The right side at x = 10 lies outside the 8
         // wide clip and becomes the empty fourth fill.
         g.IntersectClip(0, 0, 8, 80);
         g.DrawRect(0, 0, 10, 5);
       },
       {"FillRect 0,0,8,1 ff000000 0", "FillRect 0,5,8,1 ff000000 0", "FillRect 0,1,1,4 ff000000 0",
        "FillRect 0,0,0,0 ff000000 0"}},
      {"DrawRect with negative size draws nothing",
       [](Graphics& g, Image*) {
         g.DrawRect(5, 5, -1, 3);
         g.DrawRect(5, 5, 3, -2);
       },
       {}},
      {"ClipLine cuts at the clip's last column",
       [](Graphics& g, Image*) {
         // A clip 8 wide ends at column 7, so the first line is cut to x = 0 to 7. The second
         // starts at x = 20 and produces no call.
         g.IntersectClip(0, 0, 8, 8);
         g.DrawLine(-10, 5, 10, 5);
         g.DrawLine(20, 0, 30, 5);
       },
       {"DrawLine 0,5,7,5"}},
      {"save and restore",
       [](Graphics& g, Image*) {
         g.RestoreState();  // empty stack: nothing
         g.SaveState();
         g.SetColor(Color(255, 0, 0));
         g.IntersectClip(0, 0, 5, 5);
         g.RestoreState();
         // The result is black and 50 wide, so both the colour and the clip set after SaveState
         // were undone.
         g.FillRect(0, 0, 50, 50);
       },
       {"FillRect 0,0,50,50 ff000000 0"}},
  });
}

TEST(Graphics, ImageDraws) {
  RunCases({
      {"whole image, clipped at the left and top",
       [](Graphics& g, Image* s) { g.DrawImage(s, -3, -4); },
       {"Blit 0,0 3,4,7,6 ffffffff 0"}},
      {"tinted image takes the colour",
       [](Graphics& g, Image* s) {
         // With tinting on, the context's colour replaces the opaque white that the untinted draws
         // pass.
         g.SetColor(Color(0x80102030u));
         g.SetTintImages(true);
         g.DrawImage(s, 0, 0);
       },
       {"Blit 0,0 0,0,10,10 80102030 0"}},
      {"source rectangle clipped at the right",
       [](Graphics& g, Image* s) { g.DrawImage(s, 95, 0, Rect(2, 3, 8, 4)); },
       {"Blit 95,0 2,3,5,4 ffffffff 0"}},
      {"source rectangle one pixel past the image",
       [](Graphics& g, Image* s) { g.DrawImage(s, 0, 0, Rect(3, 0, 8, 4)); },
       {}},
      {"source rectangles with negative x or y or size",
       [](Graphics& g, Image* s) {
         // Each rectangle here leaves the 10 x 10 source or has a negative size, and the draw is
         // dropped whole rather than trimmed. The same rule is tried through the mirrored, float,
         // stretched, rotated and matrix forms.
         g.DrawImage(s, 0, 0, Rect(-1, 0, 4, 4));
         g.DrawImage(s, 0, 0, Rect(0, -2, 4, 4));
         g.DrawImage(s, 0, 0, Rect(2, 2, -1, 4));
         g.DrawImageMirrored(s, 0, 0, Rect(-1, 0, 4, 4));
         g.DrawImageAtFloat(s, 0, 0, Rect(0, 0, 11, 4));
         g.DrawImage(s, Rect(0, 0, 20, 20), Rect(-5, 0, 5, 5));
         // The corner is inside the image, but 9 + 4 = 13 passes its bottom edge at 10.
         const Rect bad(0, 9, 4, 4);
         g.DrawImageRotated(s, 0, 0, 1.0, &bad);
         g.DrawImageThroughMatrix(s, Matrix3x3(), Rect(-1, -1, 2, 2), 0, 0);
         g.DrawImageStretchedMirrored(s, Rect(0, 0, 5, 5), Rect(8, 0, 4, 4));
       },
       {}},
      {"null image and zero sizes",
       [](Graphics& g, Image* s) {
         g.DrawImage(nullptr, 0, 0);
         g.DrawImage(nullptr, 0, 0, Rect(0, 0, 1, 1));
         g.DrawImageAtFloat(nullptr, 0, 0);
         g.DrawImageRotated(nullptr, 0, 0, 1.0);
         g.DrawImageBox(Rect(0, 0, 10, 10), nullptr);
         g.DrawImageTransformed(nullptr, AffineTransform(), 0, 0);
         g.DrawImage(s, 0, 0, 0, 10);
         g.DrawImage(s, 0, 0, 10, -1);
         g.DrawImage(s, 0, 0, Rect(0, 0, 0, 5));
         // The zero width is in the destination this time; the 50 x 50 source also exceeds the
         // image.
         g.DrawImageBox(Rect(0, 0, 0, 10), Rect(0, 0, 50, 50), s);
       },
       {}},
      {"scale 2 about the origin stretches",
       [](Graphics& g, Image* s) {
         // Position and size are both doubled: 3,4 becomes 6,8 and 10 x 10 becomes 20 x 20.
         g.SetScale(2, 2, 0, 0);
         g.DrawImage(s, 3, 4);
       },
       {"BlitStretched 6,8,20,20 0,0,10,10 0,0,100,80 0"}},
      {"scale about another origin, fast",
       [](Graphics& g, Image* s) {
         // The x position is 10 + (3 - 10) * 1.5 = -0.5 and is logged as -1, so scaling rounds
         // down where a plain translation truncates. The size 3 * 1.5 = 4.5 is logged as 5.
         g.SetScale(1.5f, 1.5f, 10, 10);
         g.SetFastScaling(true);
         g.DrawImage(s, 3, 4, Rect(0, 0, 3, 3));
       },
       {"BlitStretched -1,1,5,5 0,0,3,3 0,0,100,80 1"}},
      {"mirrored clipping takes the right cut from the source's left",
       [](Graphics& g, Image* s) { g.DrawImageMirrored(s, 96, -1, Rect(1, 1, 8, 6)); },
       {"BlitMirrored 96,0 5,2,4,5"}},
      {"stretched forms translate the destination",
       [](Graphics& g, Image* s) {
         // The translation moves the corner from 1,2 to 6,8 and leaves the destination size and
         // the source rectangle alone. The clip is passed along for the image to apply.
         g.Translate(5, 6);
         g.DrawImage(s, 1, 2, 30, 40);
         g.DrawImage(s, Rect(1, 2, 3, 4), Rect(1, 1, 2, 2));
         g.DrawImageStretchedMirrored(s, Rect(1, 2, 3, 4), Rect(1, 1, 2, 2));
       },
       {"BlitStretched 6,8,30,40 0,0,10,10 0,0,100,80 0",
        "BlitStretched 6,8,3,4 1,1,2,2 0,0,100,80 0",
        "BlitStretchedMirrored 6,8,3,4 1,1,2,2 0,0,100,80"}},
      {"float, rotated and matrix forms add the translation",
       [](Graphics& g, Image* s) {
         // Float positions keep their fraction, as in 0.5 + 1 = 1.5. With no centre given,
         // rotation turns about half the source size in whole pixels: 5,5 for the full image and
         // 2,3 for the 5 x 7 part.
         g.Translate(1, 2);
         g.SetBilinearFiltering(true);
         g.DrawImageAtFloat(s, 0.5f, 0.25f);
         g.DrawImageRotated(s, 3, 4, 0.5);
         const Rect part(2, 2, 5, 7);
         g.DrawImageRotated(s, 3, 4, 0.5, &part);
         g.DrawImageThroughMatrix(s, Matrix3x3(), Rect(0, 0, 4, 4), 1.5f, 0);
       },
       {"BlitAtFloat 1.5,2.25 0,0,10,10 0,0,100,80", "BlitRotated 4,6 0,0,10,10 0,0,100,80 0.5 5,5",
        "BlitRotated 4,6 2,2,5,7 0,0,100,80 0.5 2,3",
        "BlitTransformed 2.5,2 m00=1 0,0,100,80 0,0,4,4 1"}},
      {"textured triangles",
       [](Graphics& g, Image* s) {
         // The count is in triangles, so a count of 1 goes with three vertices. The translation
         // travels as a separate offset, and a count of 0 makes no call.
         TexVertex v[3];
         g.Translate(2, 3);
         g.DrawTexturedTriangles(s, v, 1);
         g.DrawTexturedTriangles(s, v, 0);
       },
       {"BlitTexturedTriangles 1 0,0,100,80 2,3"}},
  });
}

TEST(Graphics, DrawImageTransformedChoosesItsForm) {
  RunCases({
      {"plain offset",
       [](Graphics& g, Image* s) {
         // The given point is where the image's centre goes: 20 + 2 - 5 = 17 and 30 + 1 - 5 = 26.
         AffineTransform t;
         t.Translate(2, 1);
         g.DrawImageTransformed(s, t, 20, 30);
       },
       {"Blit 17,26 0,0,10,10 ffffffff 0"}},
      {"plain offset at float",
       [](Graphics& g, Image* s) {
         // The float form adds half a pixel to the centred corner: 20 - 5 + 0.5 = 15.5.
         AffineTransform t;
         g.DrawImageTransformedAtFloat(s, t, 20, 30);
       },
       {"BlitAtFloat 15.5,25.5 0,0,10,10 0,0,100,80"}},
      {"rotated",
       [](Graphics& g, Image* s) {
         AffineTransform t;
         t.RotateRadians(1);
         g.DrawImageTransformed(s, t, 20, 30);
       },
       {"BlitRotated 15,25 0,0,10,10 0,0,100,80 1 5,5"}},
      {"mirrored",
       [](Graphics& g, Image* s) {
         AffineTransform t;
         t.Scale(-1, 1);
         g.DrawImageTransformed(s, t, 20, 30);
       },
       {"BlitMirrored 15,25 0,0,10,10"}},
      {"stretched",
       [](Graphics& g, Image* s) {
         // The scaled size is 20 x 30, and half of it is taken from the point: 20 - 10 = 10 and 30
         // - 15 = 15.
         AffineTransform t;
         t.Scale(2, 3);
         g.DrawImageTransformed(s, t, 20, 30);
       },
       {"BlitStretched 10,15,20,30 0,0,10,10 0,0,100,80 0"}},
      {"mirrored and stretched passes a negative width",
       [](Graphics& g, Image* s) {
         // With a negative width, x names the right edge: 20 + 5 = 25, and the image runs 10
         // pixels to the left from there.
         AffineTransform t;
         t.Scale(-1, 2);
         g.DrawImageTransformed(s, t, 20, 30);
       },
       {"BlitStretchedMirrored 25,20,-10,20 0,0,10,10 0,0,100,80"}},
      {"matrix",
       [](Graphics& g, Image* s) {
         // A translation followed by a scale goes out as a matrix. The point 20,30 is passed as
         // given, with no half size taken off.
         AffineTransform t;
         t.Translate(1, 0);
         t.Scale(3, 3);
         g.DrawImageTransformed(s, t, Rect(0, 0, 4, 4), 20, 30);
       },
       {"BlitTransformed 20,30 m00=3 0,0,100,80 0,0,4,4 0"}},
  });
}

TEST(Graphics, DrawImageBoxTilesEdgesAndCentre) {
  RecordingImage dest(200, 200);
  // A 30 x 30 source splits into nine 10 x 10 cells: four corners, four edges and a centre.
  RecordingImage src(30, 30);
  Graphics g(&dest);
  g.DrawImageBox(Rect(0, 0, 95, 40), &src);
  std::vector<std::string> topEdge, centre;
  for (const std::string& line : dest.log) {
    // The destination pair in a log line is followed by a space, so the trailing comma makes this
    // match the source rectangle alone.
    if (line.find(" 10,0,") != std::string::npos) topEdge.push_back(line);
    if (line.find(" 10,10,") != std::string::npos) centre.push_back(line);
  }
  // (95 + 10 - 20 - 1) / 10 = 8 tiles from x = 10; the last is cut at 85.
  const std::vector<std::string> expectedTop = {
      "Blit 10,0 10,0,10,10 ffffffff 0", "Blit 20,0 10,0,10,10 ffffffff 0",
      "Blit 30,0 10,0,10,10 ffffffff 0", "Blit 40,0 10,0,10,10 ffffffff 0",
      "Blit 50,0 10,0,10,10 ffffffff 0", "Blit 60,0 10,0,10,10 ffffffff 0",
      "Blit 70,0 10,0,10,10 ffffffff 0", "Blit 80,0 10,0,5,10 ffffffff 0"};
  EXPECT_EQ(topEdge, expectedTop);
  EXPECT_EQ(dest.log[1], "Blit 85,0 20,0,10,10 ffffffff 0");  // right corner
  // Centre: 8 columns x 2 rows of 10 x 10 tiles, the last cut by the narrowed clips.
  EXPECT_EQ(centre.size(), 16u);
  // The last column starts at 10 + 7 * 10 = 80 and is cut to 5 pixels where the right edge begins,
  // at 85.
  EXPECT_EQ(centre.back(), "Blit 80,20 10,10,5,10 ffffffff 0");
  // The context's own clip is unchanged.
  EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 200, 200));
}

TEST(Graphics, DrawImageBoxHugeDestinationStaysCheap) {
  RecordingImage dest(64, 64);
  RecordingImage src(3, 3);
  Graphics g(&dest);
  // The cells are 1 x 1 and the box covers the whole image, so about 64 * 64 = 4096 centre tiles
  // are expected, within the bound of 5100.
  g.DrawImageBox(Rect(-2000000000, -2000000000, 2100000000, 2100000000), &src);
  // Only tiles that reach the 64 x 64 clip are visited.
  EXPECT_LE(dest.log.size(), 70u * 70u + 200u);
  // Without this, a box that drew nothing would pass the upper bound.
  EXPECT_FALSE(dest.log.empty());
  // A translation far beyond int reaches no tile and overflows nothing; one
  // that is not a number counts as 0.
  for (float t : {-1e30f, 1e30f, NAN}) {
    dest.log.clear();
    Graphics far(&dest);
    far.transX = far.transY = t;
    far.DrawImageBox(Rect(0, 0, 2000000000, 2000000000), &src);
    // The infinite-looking translations get the small bound because no centre tile may be visited.
    // NAN puts the box at 0, over the whole image, and gets the full bound.
    EXPECT_LE(dest.log.size(), std::isnan(t) ? 70u * 70u + 200u : 200u) << t;
  }
}

TEST(Graphics, ContextWithoutImageDrawsIntoPlaceholder) {
  // The clip is empty, yet destImage is set, so drawing calls need no null check. Copies point at
  // the same placeholder.
  Graphics g(nullptr);
  EXPECT_EQ(g.GetClipRect(), Rect());
  ASSERT_NE(g.destImage, nullptr);
  g.FillRect(0, 0, 10, 10);
  Graphics copy(g);
  EXPECT_EQ(copy.destImage, g.destImage);
  Graphics* dup = g.CreateCopy();
  EXPECT_EQ(dup->destImage, g.destImage);
  // The caller owns what CreateCopy returns.
  delete dup;
  EXPECT_FALSE(g.is3D);
}

}  // namespace
}  // namespace Quib

namespace Quib {
namespace {

TEST(Graphics, BadInputIntoASoftwareImageChangesNothing) {
  MemoryImage dest(nullptr);
  dest.Create(8, 8);
  MemoryImage src(nullptr);
  src.Create(4, 4);
  // The image has 8 * 8 = 64 pixels; the extra word makes a write just past the last one show up
  // as well.
  const std::vector<uint32_t> before(dest.GetBits(), dest.GetBits() + 65);
  Graphics g(&dest);
  g.SetColor(Color(255, 0, 0));
  // These are measured against the 4 x 4 source: 3 + 2 = 5 is one too far, and 2147483647 + 2
  // would overflow if added as int.
  const Rect bad[] = {Rect(-1, 0, 2, 2), Rect(0, -1, 2, 2), Rect(3, 0, 2, 2),
                      Rect(0, 0, 5, 1),  Rect(0, 0, -2, 2), Rect(2147483647, 0, 2, 2)};
  for (const Rect& r : bad) {
    g.DrawImage(&src, 0, 0, r);
    g.DrawImage(&src, Rect(0, 0, 8, 8), r);
    g.DrawImageMirrored(&src, 0, 0, r);
    g.DrawImageAtFloat(&src, 0, 0, r);
    g.DrawImageRotated(&src, 0, 0, 0.3, &r);
    g.DrawImageThroughMatrix(&src, Matrix3x3(), r, 1, 1);
    // Here the bad rectangle is the destination of the box, not its source.
    g.DrawImageBox(r, Rect(0, 0, 8, 8), &src);
  }
  g.DrawRect(0, 0, -5, -5);
  g.DrawImage(nullptr, 0, 0);
  g.DrawImage(&src, 0, 0, -4, 4);
  EXPECT_EQ(std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 65), before);
  EXPECT_FALSE(src.drawn);
}

}  // namespace
}  // namespace Quib
