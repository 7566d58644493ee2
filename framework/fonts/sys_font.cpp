/*
 * Measures and draws text through a platform font handle that each SysFont owns. The constructors
 * pass their settings to Create, which makes the handle and reads height and ascent from it. Both
 * DrawString overloads lead to the Draw template, which works out the box the text can touch and
 * lets the handle write into those pixels of the surface. A null handle is a valid state, so code
 * that uses the handle checks for it first.
 */
#include "framework/fonts/sys_font.h"

#include <algorithm>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/util/app_instance.h"
#include "platform/system_font.h"

namespace Quib {

using pixels::TruncToInt;

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
  Create(gQuibAppBase, face, pointSize, 0, bold, italic, underline, 96);
}

SysFont::SysFont(QuibAppBase* application, const std::string& face, int pointSize, int characterSet,
                 bool bold, bool italic, bool underline) {
  Create(application, face, pointSize, characterSet, bold, italic, underline,
         platform::ScreenDpiY());
}

// The copy makes a second handle from the same description instead of sharing the pointer, because
// each destructor deletes its own. A font without a handle gives a copy without one.
SysFont::SysFont(const SysFont& other) : Font(other), app(other.app) {
  if (other.fontHandle != nullptr)
    fontHandle = platform::SystemFont::Create(other.fontHandle->Description()).release();
  height = other.height;
  ascent = other.ascent;
}

SysFont::~SysFont() { delete fontHandle; }

Font* SysFont::Clone() { return new SysFont(*this); }

// Points become pixels as pointSize * resolution / 72, so 12 points at 96 dots per inch ask for
// 16. The height and ascent are read from the handle, as the face made decides them.
void SysFont::Create(QuibAppBase* application, const std::string& face, int pointSize,
                     int characterSet, bool bold, bool italic, bool underline, int resolution) {
  app = application;
  platform::FontDescription description;
  description.face = face;
  // Negative: the character height, without internal leading.
  description.height = -platform::MulDiv(pointSize, resolution, 72);
  description.weight = bold ? 700 : 400;
  description.italic = italic;
  description.underline = underline;
  description.charSet = characterSet;
  fontHandle = platform::SystemFont::Create(description).release();
  if (fontHandle != nullptr) {
    height = fontHandle->Height();
    ascent = fontHandle->Ascent();
  }
}

int SysFont::StringWidth(const std::wstring& text) {
  return fontHandle != nullptr && !text.empty() ? fontHandle->TextWidth(text) : 0;
}

int SysFont::StringWidth(const std::string& text) {
  return fontHandle != nullptr && !text.empty() ? fontHandle->TextWidth(text) : 0;
}

// Text goes straight into the surface of a surface image (made from its bits
// when there is none); the software copies are then stale and dropped. Other
// destinations, and images whose pixels cannot live in a surface, get nothing.
template <typename Text>
void SysFont::Draw(Graphics* g, int x, int y, const Text& text, const Color& color,
                   const Rect& clip) {
  if (g == nullptr || fontHandle == nullptr) return;
  auto* image = dynamic_cast<DDImage*>(g->destImage);
  if (image == nullptr || image->EnsureSurface() == nullptr) return;
  // Y is the baseline and top the first row of the text: with y 16, ascent 15 and no translation
  // it is 16 - 15 + 1 = 2. The sums are made in double, so large coordinates do not overflow an
  // int.
  const int left = TruncToInt(x + static_cast<double>(g->transX));
  const int top = TruncToInt(static_cast<double>(y) - ascent + 1 + g->transY);
  // Only the box the text can reach is read and written back.
  long long lines = 1;
  for (auto c : text) lines += c == '\n' ? 1 : 0;
  // The margin around the text is one line height, at least 1 so that the box is not empty when
  // the height is 0.
  const long long pad = std::max(height, 1);
  const long long boxLeft = 0LL + left - pad, boxTop = 0LL + top - pad;
  const long long boxRight = 0LL + left + fontHandle->TextWidth(text) + 2 * pad;
  const long long boxBottom = 0LL + top + lines * pad + 2 * pad;
  const auto clampInt = [](long long v) {
    return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
  };
  const Rect box(clampInt(boxLeft), clampInt(boxTop), clampInt(boxRight - boxLeft),
                 clampInt(boxBottom - boxTop));
  const Rect area = box.Intersect(clip);
  if (area.width <= 0 || area.height <= 0) return;
  (void)image->DrawOnSurface(area, [&](uint32_t* pixels, int w, int h) {
    const platform::TextSurface surface{pixels, w, h, w};
    // The pixels start at the corner of area, so the clip and the text origin are shifted by it.
    // Both can become negative, for example when the clip cuts off the start of the text.
    const platform::TextClip textClip{clip.x - area.x, clip.y - area.y, clip.width, clip.height};
    fontHandle->DrawText(surface, left - area.x, top - area.y, text,
                         static_cast<uint8_t>(color.red), static_cast<uint8_t>(color.green),
                         static_cast<uint8_t>(color.blue), textClip);
  });
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                         const Rect& clip) {
  Draw(g, x, y, text, color, clip);
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip) {
  Draw(g, x, y, text, color, clip);
}

}  // namespace Quib
