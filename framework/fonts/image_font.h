#pragma once
#include <array>
#include <list>
#include <string>
#include <vector>

#include "framework/fonts/font.h"
#include "framework/fonts/font_data.h"
#include "platform/recursive_lock.h"

namespace Quib {

class Image;
class MemoryImage;
class QuibAppBase;

// Glyph rectangles of an active layer, paged like the characters.
using RectPage = std::array<Rect, kCharsPerPage>;

// A layer taking part in a font at its current size: the image the glyphs
// are drawn from (the layer's own, or a scaled copy owned here) and the glyph
// rectangles in it.
class ActiveFontLayer {
 public:
  ActiveFontLayer() = default;
  ActiveFontLayer(const ActiveFontLayer& other);
  ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
  virtual ~ActiveFontLayer();

  // The glyph rectangle of a (mapped) character: its page, else page 0;
  // empty when neither exists.
  Rect GlyphRect(wchar_t ch) const;

  FontLayer* baseLayer = nullptr;
  MemoryImage* scaledImage = nullptr;
  bool ownsImage = false;
  RectPage* scaledRects[kCharPageCount] = {};
};

// One queued glyph of a drawing call.
struct RenderCommand {
  MemoryImage* image = nullptr;
  int x = 0;
  int y = 0;
  Rect srcRect;
  int drawMode = -1;
  Color color;
  RenderCommand* next = nullptr;
};

// The lock that every image-font drawing call holds: all image fonts share
// one glyph queue.
platform::RecursiveLock* GetFontLock();

// The bitmap font: glyphs cut from the images of the layers of a shared
// font description, drawn layer over layer in the layers' drawing order.
class ImageFont : public Font {
 public:
  // From a font descriptor file.
  ImageFont(QuibAppBase* app, const std::string& descriptorFile);
  // One layer of glyphs side by side in the image (not owned), widths from a
  // character width list file.
  ImageFont(Image* image, const std::string& widthListFile);
  ImageFont(const ImageFont& other);
  ~ImageFont() override;

  int StringWidth(const std::wstring& text) override;
  int CharWidth(wchar_t ch) override;
  int CharWidthAfter(wchar_t ch, wchar_t previous) override;
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                  const Rect& clip) override;
  Font* Clone() override;

  virtual void RebuildActiveLayers();
  // `drawn` receives one rectangle per glyph, `widthOut` the width drawn;
  // both may be null.
  virtual void DrawStringWithColours(Graphics* g, int x, int y, const std::wstring& text,
                                     const Color& color, const Rect& clip, std::vector<Rect>* drawn,
                                     int* widthOut);
  virtual void DrawStringWithColours(Graphics* g, int x, int y, const std::string& text,
                                     const Color& color, const Rect& clip, std::vector<Rect>* drawn,
                                     int* widthOut);
  virtual int CharWidth(char ch);
  virtual int CharWidthAfter(char ch, char previous);
  virtual int StringWidth(const std::string& text);
  virtual void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                          const Rect& clip);
  virtual void SetPointSize(int size);
  virtual int GetPointSize();
  virtual void SetScale(double newScale);
  virtual int GetDefaultPointSize();
  virtual bool AddTag(const std::string& tag);
  virtual bool RemoveTag(const std::string& tag);
  virtual bool HasTag(const std::string& tag);
  virtual std::wstring GetDefine(const std::string& name);
  virtual void PrepareLayers();

  bool IsInitialized() const { return fontData != nullptr && fontData->initialized; }

  FontData* fontData;
  int pointSize = 0;
  std::vector<std::wstring> tags;
  bool activeLayersValid = false;
  std::list<ActiveFontLayer> activeLayers;
  double scale = 1.0;

 private:
  // Both text widths: characters are codes 0..0xFFFF (bytes of narrow text
  // are 0..255, so their look-ups stay in page 0).
  int AdvanceAfter(unsigned ch, unsigned previous);
  // Sum of the advances, each after the character before it.
  template <typename Text>
  int TextWidth(const Text& text);
  template <typename Text>
  void DrawText(Graphics* g, int x, int y, const Text& text, const Color& color,
                std::vector<Rect>* drawn, int* widthOut);
};

}  // namespace Quib
