#include "framework/fonts/sys_font.h"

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

SysFont::SysFont(QuibAppBase* application, const std::string& face, int pointSize,
                 int characterSet, bool bold, bool italic, bool underline) {
  Create(application, face, pointSize, characterSet, bold, italic, underline,
         platform::ScreenDpiY());
}

SysFont::SysFont(const SysFont& other) : Font(other), app(other.app) {
  if (other.fontHandle != nullptr)
    fontHandle = platform::SystemFont::Create(other.fontHandle->Description()).release();
  height = other.height;
  ascent = other.ascent;
}

SysFont::~SysFont() { delete fontHandle; }

Font* SysFont::Clone() { return new SysFont(*this); }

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

// Surfaces cannot be drawn into directly yet, so the text goes into the
// surface image's own 32-bit pixels, which then count as changed.
template <typename Text>
void SysFont::Draw(Graphics* g, int x, int y, const Text& text, const Color& color,
                   const Rect& clip) {
  if (g == nullptr || fontHandle == nullptr) return;
  auto* image = dynamic_cast<DDImage*>(g->destImage);
  if (image == nullptr) return;
  image->EnsureSurface();
  uint32_t* bits = image->GetBits();
  if (bits == nullptr || image->PixelCount() == 0) return;
  platform::TextSurface surface{bits, image->width, image->height, image->width};
  const platform::TextClip textClip{clip.x, clip.y, clip.width, clip.height};
  fontHandle->DrawText(surface, TruncToInt(x + static_cast<double>(g->transX)),
                       TruncToInt(static_cast<double>(y) - ascent + 1 + g->transY), text,
                       static_cast<uint8_t>(color.red), static_cast<uint8_t>(color.green),
                       static_cast<uint8_t>(color.blue), textClip);
  image->MarkBitsChanged();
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
