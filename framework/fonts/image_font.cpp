/*
 * Measures and draws text with fonts built from layers, each with its own glyph image, metrics and
 * colours. The constructors load reference-counted font data that copies of a font share, while
 * point size, scale and tags belong to each font. From these settings the font derives its active
 * layers, with glyph images resized where needed; the setters only mark them stale, and measuring
 * or drawing rebuilds them through PrepareLayers. Drawing walks the text once, queues a command
 * for each glyph and layer in buckets by order, then paints the buckets from lowest to highest.
 * The queue is one static object, so drawing holds the font lock throughout.
 */
#include "framework/fonts/image_font.h"

#include <algorithm>
#include <climits>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/scoped_crit_lock.h"
#include "framework/util/string_utils.h"

namespace Quib {

namespace {

using pixels::ClampToInt;
using pixels::TruncToInt;
// A glyph rectangle must lie wholly inside its layer image to be drawn.
using pixels::RectInsideImage;

// Limits one draw call to this many glyph and layer pairs: with two active layers, 2048 characters
// fill the pool and the rest of the text is not drawn.
constexpr int kPoolSize = 4096;
constexpr int kBucketCount = 256;
// A scaled layer image larger than this many pixels is not made.
constexpr long long kMaxScaledPixels = 1LL << 26;

// The glyph queue shared by every image font; used only under the font lock.
struct RenderQueue {
  RenderCommand pool[kPoolSize];
  // Each bucket is a linked list through the pool. The tail pointer allows appending, which keeps
  // commands of equal order in the order they were queued.
  RenderCommand* head[kBucketCount] = {};
  RenderCommand* tail[kBucketCount] = {};
};

RenderQueue& Queue() {
  static RenderQueue queue;
  return queue;
}

// One shared default record stands in for missing glyphs, so callers can hold a reference and need
// no null checks.
const CharData& EmptyCharData() {
  static const CharData empty;
  return empty;
}

const CharData& RecordOf(const FontLayer& layer, unsigned ch) {
  const CharData* r = layer.FindCharData(static_cast<wchar_t>(ch));
  return r != nullptr ? *r : EmptyCharData();
}

// The record is that of the left character and next is the right one; both must already be mapped
// through the character map.
int Kern(const CharData& r, unsigned next) {
  if (r.kerningOffsets.empty()) return 0;
  auto it = r.kerningOffsets.find(static_cast<wchar_t>(next));
  return it != r.kerningOffsets.end() ? it->second : 0;
}

// Clamping happens on the wide value, before narrowing, so large products cannot wrap into the
// valid range.
int ClampChannel(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 255)); }

}  // namespace

// The lock is recursive, so a thread that already holds it can still draw text.
platform::RecursiveLock* GetFontLock() {
  static platform::RecursiveLock lock;
  return &lock;
}

// ---------------------------------------------------------------------------

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : baseLayer(other.baseLayer), ownsImage(other.ownsImage) {
  // The destructor deletes an owned image, so each copy needs one of its own.
  if (other.ownsImage && other.scaledImage != nullptr) {
    QuibAppBase* app =
        baseLayer != nullptr && baseLayer->fontData != nullptr ? baseLayer->fontData->app : nullptr;
    // A font cut from an image has no application: a plain copy serves.
    if (app != nullptr)
      scaledImage = app->CopyImage(other.scaledImage);
    else
      scaledImage = new MemoryImage(*other.scaledImage);
  } else {
    // A borrowed image belongs to the base layer, so both copies may point to it.
    scaledImage = other.scaledImage;
  }
  // Rectangle pages are owned in every case, even when the image is borrowed, and are therefore
  // copied in full.
  for (int i = 0; i < kCharPageCount; ++i)
    if (other.scaledRects[i] != nullptr) scaledRects[i] = new RectPage(*other.scaledRects[i]);
}

ActiveFontLayer::~ActiveFontLayer() {
  if (ownsImage) delete scaledImage;
  for (RectPage* page : scaledRects) delete page;
}

Rect ActiveFontLayer::GlyphRect(wchar_t ch) const {
  // The mask bounds the page index on platforms where wchar_t is wider than 16 bits.
  const unsigned code = static_cast<unsigned>(ch) & 0xFFFF;
  const RectPage* page = scaledRects[code / kCharsPerPage];
  if (page == nullptr) page = scaledRects[0];
  return page != nullptr ? (*page)[code % kCharsPerPage] : Rect();
}

// ---------------------------------------------------------------------------

ImageFont::ImageFont(QuibAppBase* app, const std::string& descriptorFile)
    : fontData(new FontData()) {
  // This reference is the font's own and is given back in the destructor.
  fontData->AddRef();
  fontData->Load(app, descriptorFile);
  // The size has to be set before PrepareLayers, because layers are selected by it. If loading
  // failed, the font stays uninitialized and PrepareLayers builds nothing.
  pointSize = fontData->defaultPointSize;
  PrepareLayers();
}

ImageFont::ImageFont(Image* image, const std::string& widthListFile) : fontData(new FontData()) {
  fontData->AddRef();
  fontData->LoadFromImage(image, widthListFile);
  pointSize = fontData->defaultPointSize;
  PrepareLayers();
}

// The copy shares the font data but can change size, scale and tags on its own. Stale layers are
// not copied; the copied flag makes the new font rebuild them on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      fontData(other.fontData),
      pointSize(other.pointSize),
      tags(other.tags),
      activeLayersValid(other.activeLayersValid),
      scale(other.scale) {
  fontData->AddRef();
  if (other.activeLayersValid)
    for (const ActiveFontLayer& layer : other.activeLayers) activeLayers.emplace_back(layer);
}

ImageFont::~ImageFont() { fontData->Release(); }

Font* ImageFont::Clone() { return new ImageFont(*this); }

// Selects the layers that fit the size and tags, gives each a glyph image with matching
// rectangles, and combines their metrics into those of the font.
void ImageFont::RebuildActiveLayers() {
  if (!IsInitialized()) return;
  // Clearing destroys the owned images, so pointers to earlier active layers or their scaled
  // images are invalid from here on.
  activeLayers.clear();
  ascent = 0;
  ascentPadding = 0;
  height = 0;
  lineSpacingOffset = 0;
  bool first = true;

  for (FontLayer& layer : fontData->layerList) {
    if (pointSize < layer.minPointSize) continue;
    // A maximum of -1 means there is no upper limit.
    if (pointSize > layer.maxPointSize && layer.maxPointSize != -1) continue;
    bool takesPart = true;
    // All required tags must be present, while a single excluded tag is enough to drop the layer.
    for (const std::wstring& tag : layer.requiredTags)
      if (std::find(tags.begin(), tags.end(), tag) == tags.end()) takesPart = false;
    for (const std::wstring& tag : tags)
      if (std::find(layer.excludedTags.begin(), layer.excludedTags.end(), tag) !=
          layer.excludedTags.end())
        takesPart = false;
    if (!takesPart) continue;

    ActiveFontLayer& active = activeLayers.emplace_back();
    active.baseLayer = &layer;

    // Every length is multiplied by h / f. A layer made for size 16, shown at size 12 and scale 1,
    // has f = 16 and h = 12, so an ascent of 15 becomes 11.25, truncated to 11. A layer with point
    // size 0 follows the scale alone.
    double f = 1.0;
    double h = scale;
    const bool ownImage = scale != 1.0 || (layer.pointSize != 0 && pointSize != layer.pointSize);
    if (ownImage && layer.pointSize != 0) {
      f = layer.pointSize;
      h = pointSize * scale;
    }
    Image* layerImage = layer.image.GetImage();

    if (ownImage) {
      auto* image = new MemoryImage(fontData->app);
      active.scaledImage = image;
      active.ownsImage = true;
      // The running sum is 64 bits wide because the widths are added up before their total is
      // checked.
      long long x = 0;
      long long tallest = 0;
      for (int p = 0; p < kCharPageCount; ++p) {
        const CharPage* page = layer.charPages[p];
        if (page == nullptr) continue;
        RectPage* rects = active.scaledRects[p] = new RectPage();
        for (int i = 0; i < kCharsPerPage; ++i) {
          const Rect& src = (*page)[i].imageRect;
          // A glyph reaching outside the layer image keeps an empty rectangle, so it takes no room
          // and is not copied.
          if (layerImage != nullptr && !RectInsideImage(layerImage, src)) continue;
          const int H = TruncToInt(src.height * h / f);
          const int W = TruncToInt(h * src.width / f);
          if (W <= 0 || H <= 0) continue;  // no glyph: no room
          (*rects)[i] = Rect(ClampToInt(x), 0, W, H);
          tallest = std::max<long long>(tallest, H);
          // Glyphs stand side by side in one row, so the image is as wide as their sum and as high
          // as the tallest.
          x += W;
        }
      }
      // The test on x must come first: with x within int range and the height an int, the product
      // fits in 64 bits. It also makes the casts below valid.
      if (x > INT_MAX || x * tallest > kMaxScaledPixels) {
        // Too large to hold: the layer keeps its metrics but draws nothing.
        for (RectPage*& rects : active.scaledRects)
          if (rects != nullptr) rects->fill(Rect());
        x = 0;
        tallest = 0;
      }
      image->Create(static_cast<int>(x), static_cast<int>(tallest));
      if (layerImage != nullptr && x > 0) {
        Graphics g(image);
        for (int p = 0; p < kCharPageCount; ++p) {
          if (active.scaledRects[p] == nullptr) continue;
          for (int i = 0; i < kCharsPerPage; ++i) {
            const Rect& dest = (*active.scaledRects[p])[i];
            // The layer's page exists wherever a rectangle page does, since the loop above creates
            // one only for the other.
            if (dest.width > 0) g.DrawImage(layerImage, dest, (*layer.charPages[p])[i].imageRect);
          }
        }
        // The glyphs were blended over transparent black, which darkens their
        // colours by their coverage; bring the colours back to full strength.
        uint32_t* bits = image->GetBits();
        for (int n = image->PixelCount(), k = 0; k < n; ++k) {
          const uint32_t a = bits[k] >> 24;
          // Alpha 0 would divide by zero, and alpha 255 needs no correction. In between, a channel
          // of 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128.
          if (a == 0 || a == 255) continue;
          auto full = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
          bits[k] = (a << 24) | (full((bits[k] >> 16) & 0xFF) << 16) |
                    (full((bits[k] >> 8) & 0xFF) << 8) | full(bits[k] & 0xFF);
        }
        // The pixels were written through the raw pointer, so the image has to be told about the
        // change.
        image->MarkBitsChanged();
      }
      image->Palettize();
    } else {
      // The image is used at its own size and stays with the layer, which lives as long as the
      // font data this font holds a reference to.
      active.scaledImage = layer.image.GetMemoryImage();
      active.ownsImage = false;
      for (int p = 0; p < kCharPageCount; ++p) {
        const CharPage* page = layer.charPages[p];
        if (page == nullptr) continue;
        RectPage* rects = active.scaledRects[p] = new RectPage();
        for (int i = 0; i < kCharsPerPage; ++i) {
          const Rect& src = (*page)[i].imageRect;
          if (layerImage == nullptr || RectInsideImage(layerImage, src)) (*rects)[i] = src;
        }
      }
    }

    auto fold = [&](int value) { return TruncToInt(value * h / f); };
    ascent = std::max(ascent, fold(layer.ascent));
    height = std::max(height, fold(layer.defaultHeight));
    // The smallest padding wins, so the first layer has to set the value; starting from 0 would
    // hide any positive padding.
    ascentPadding =
        first ? fold(layer.ascentPadding) : std::min(ascentPadding, fold(layer.ascentPadding));
    lineSpacingOffset = first ? fold(layer.lineSpacingOffset)
                              : std::max(lineSpacingOffset, fold(layer.lineSpacingOffset));
    first = false;
  }
}

// The flag is set even when the font is uninitialized and nothing was built, so the attempt is not
// repeated on every call.
void ImageFont::PrepareLayers() {
  if (activeLayersValid) return;
  RebuildActiveLayers();
  activeLayersValid = true;
}

// Nothing is rebuilt here, so several changes in a row cost a single rebuild at the next use.
void ImageFont::SetPointSize(int size) {
  pointSize = size;
  activeLayersValid = false;
}

int ImageFont::GetPointSize() { return pointSize; }

void ImageFont::SetScale(double newScale) {
  scale = newScale;
  activeLayersValid = false;
}

int ImageFont::GetDefaultPointSize() { return fontData->defaultPointSize; }

bool ImageFont::HasTag(const std::string& tag) {
  // Tags are held in upper case, which makes the lookup independent of case.
  const std::wstring key = ToUpperW(WidenString(tag));
  return std::find(tags.begin(), tags.end(), key) != tags.end();
}

bool ImageFont::AddTag(const std::string& tag) {
  // Adding a tag twice changes nothing and keeps the active layers valid.
  if (HasTag(tag)) return false;
  tags.push_back(ToUpperW(WidenString(tag)));
  activeLayersValid = false;
  return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
  auto it = std::find(tags.begin(), tags.end(), ToUpperW(WidenString(tag)));
  if (it == tags.end()) return false;
  tags.erase(it);
  activeLayersValid = false;
  return true;
}

std::wstring ImageFont::GetDefine(const std::string& name) {
  const DataElement* value = fontData->FindDefine(WidenString(name));
  return value != nullptr ? fontData->ElementToText(value) : std::wstring();
}

// ---------------------------------------------------------------------------
// Measuring

int ImageFont::AdvanceAfter(unsigned ch, unsigned previous) {
  PrepareLayers();
  ch = fontData->MapChar(static_cast<wchar_t>(ch));
  // Zero means there is no previous character and is tested before mapping, so the map cannot turn
  // it into a real one.
  if (previous != 0) previous = fontData->MapChar(static_cast<wchar_t>(previous));
  const double P = pointSize * scale;
  int result = 0;
  for (const ActiveFontLayer& active : activeLayers) {
    const FontLayer& layer = *active.baseLayer;
    const CharData& r = RecordOf(layer, ch);
    auto scaled = [&](long long v) {
      return layer.pointSize == 0 ? TruncToInt(v * scale) : TruncToInt(v * P / layer.pointSize);
    };
    const int W = scaled(r.width);
    int S = 0;
    // Kerning and spacing belong to the gap before the character, so the first one has none. They
    // are added before scaling because truncation would lose small parts: 1 and 1 at 12/16 give 1
    // together but 0 each.
    if (previous != 0) S = scaled(0LL + Kern(RecordOf(layer, previous), ch) + layer.spacing);
    // Layers lie on top of each other, so the widest one decides the advance.
    result = std::max(result, ClampToInt(0LL + W + S));
  }
  return result;
}

int ImageFont::CharWidthAfter(wchar_t ch, wchar_t previous) {
  return AdvanceAfter(static_cast<unsigned>(ch) & 0xFFFF, static_cast<unsigned>(previous) & 0xFFFF);
}

int ImageFont::CharWidth(wchar_t ch) { return CharWidthAfter(ch, 0); }

// The element type of the text selects the narrow or wide CharWidthAfter. The sum is kept in 64
// bits and clamped once at the end.
template <typename Text>
int ImageFont::TextWidth(const Text& text) {
  long long width = 0;
  typename Text::value_type previous = 0;
  for (auto ch : text) {
    width += CharWidthAfter(ch, previous);
    previous = ch;
  }
  return ClampToInt(width);
}

int ImageFont::StringWidth(const std::wstring& text) { return TextWidth(text); }

int ImageFont::CharWidthAfter(char ch, char previous) {
  // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes 233 instead of a
  // negative number.
  return AdvanceAfter(static_cast<unsigned char>(ch), static_cast<unsigned char>(previous));
}

int ImageFont::CharWidth(char ch) { return CharWidthAfter(ch, '\0'); }

int ImageFont::StringWidth(const std::string& text) { return TextWidth(text); }

// ---------------------------------------------------------------------------
// Drawing

template <typename Text>
void ImageFont::DrawText(Graphics* g, int x, int y, const Text& text, const Color& color,
                         std::vector<Rect>* drawn, int* widthOut) {
  using Unit = typename Text::value_type;
  auto code = [](Unit c) -> unsigned {
    if constexpr (sizeof(Unit) == 1)
      return static_cast<unsigned char>(c);
    else
      return static_cast<unsigned>(c) & 0xFFFF;
  };

  // Held until the last glyph is painted, since another thread's call would otherwise reset the
  // shared lists.
  ScopedCritLock lock(GetFontLock());
  RenderQueue& queue = Queue();
  // Only the list ends need resetting; pool entries are overwritten as they are taken.
  std::fill(std::begin(queue.head), std::end(queue.head), nullptr);
  std::fill(std::begin(queue.tail), std::end(queue.tail), nullptr);
  // Cleared before the early return, so the caller does not see rectangles from a previous call.
  if (drawn != nullptr) drawn->clear();
  if (!IsInitialized()) {
    if (widthOut != nullptr) *widthOut = 0;
    return;
  }
  PrepareLayers();
  const bool oldTint = g->GetTintImages();
  g->SetTintImages(true);

  long long pen = x;
  int used = 0;
  const size_t length = text.size();
  // When the pool is full the loop ends, and the reported width covers only the characters handled
  // so far.
  for (size_t i = 0; i < length && used < kPoolSize; ++i) {
    const unsigned ch = fontData->MapChar(static_cast<wchar_t>(code(text[i])));
    unsigned next = i + 1 < length ? code(text[i + 1]) : 0;
    if (next != 0) next = fontData->MapChar(static_cast<wchar_t>(next));
    // Each layer starts at the same pen position, and the next character starts after the layer
    // that reaches farthest.
    long long maxPen = pen;
    for (const ActiveFontLayer& active : activeLayers) {
      if (used == kPoolSize) break;
      const FontLayer& layer = *active.baseLayer;
      const CharData& r = RecordOf(layer, ch);
      long long lp = pen;
      const double k =
          layer.pointSize == 0 ? scale : scale * pointSize / static_cast<double>(layer.pointSize);
      auto scaled = [k](long long v) { return k == 1.0 ? ClampToInt(v) : TruncToInt(v * k); };

      const long long dx = lp + scaled(0LL + layer.offset.x + r.offset.x);
      // y is the baseline: with y = 18 and an ascent of 15 the glyph's top is at 3. A positive
      // vertical offset of 2 moves it down to 5.
      const long long dy =
          y - static_cast<long long>(scaled(0LL + layer.ascent - layer.offset.y - r.offset.y));
      const int adv = scaled(r.width);
      // The gap is charged to the left character here, so the last character adds none.
      const int sp = next == 0 ? 0 : scaled(0LL + Kern(r, next) + layer.spacing);

      // Channels outside 0..255 (negative multipliers or adders) are clamped.
      auto channel = [](int text, int mult, int add) {
        return ClampChannel(static_cast<long long>(text) * mult / 255 + add);
      };
      // For example, a text channel of 200 with multiplier 127 and adder -20 gives 200 * 127 / 255
      // = 99, then 79.
      const Color glyphColor(channel(color.red, layer.colorMult.red, layer.colorAdd.red),
                             channel(color.green, layer.colorMult.green, layer.colorAdd.green),
                             channel(color.blue, layer.colorMult.blue, layer.colorAdd.blue),
                             channel(color.alpha, layer.colorMult.alpha, layer.colorAdd.alpha));
      // The bias of 128 leaves room for negative orders: a shadow layer with base order -1 goes to
      // bucket 127 and is painted before ordinary glyphs in bucket 128. Orders beyond the ends
      // share the first or last bucket.
      const long long order = 0LL + layer.baseOrder + r.order + 128;
      const int bucket = static_cast<int>(std::clamp<long long>(order, 0, kBucketCount - 1));

      RenderCommand& command = queue.pool[used++];
      command.image = active.scaledImage;
      command.x = ClampToInt(dx);
      command.y = ClampToInt(dy);
      command.srcRect = active.GlyphRect(static_cast<wchar_t>(ch));
      command.drawMode = layer.drawMode;
      command.color = glyphColor;
      command.next = nullptr;
      if (queue.tail[bucket] != nullptr)
        queue.tail[bucket]->next = &command;
      else
        queue.head[bucket] = &command;
      queue.tail[bucket] = &command;

      // One rectangle is added per glyph and layer, so the list can be longer than the text.
      if (drawn != nullptr)
        drawn->push_back(Rect(command.x, command.y, command.srcRect.width, command.srcRect.height));
      lp += 0LL + adv + sp;
      maxPen = std::max(maxPen, lp);
    }
    pen = maxPen;
  }
  if (widthOut != nullptr) *widthOut = ClampToInt(pen - x);

  const Color oldColor = g->GetColor();
  for (int b = 0; b < kBucketCount; ++b) {
    for (RenderCommand* c = queue.head[b]; c != nullptr; c = c->next) {
      const int oldMode = g->GetDrawMode();
      // A mode of -1 keeps the one already set on the Graphics. The old mode is put back after
      // each glyph, so one layer's mode does not carry over to the next command.
      if (c->drawMode != -1) g->SetDrawMode(c->drawMode);
      g->SetColor(c->color);
      if (c->image != nullptr) g->DrawImage(c->image, c->x, c->y, c->srcRect);
      g->SetDrawMode(oldMode);
    }
  }
  // Colour and tinting are restored so that the caller's Graphics state survives the call.
  g->SetColor(oldColor);
  g->SetTintImages(oldTint);
}

void ImageFont::DrawStringWithColours(Graphics* g, int x, int y, const std::wstring& text,
                                      const Color& color, const Rect&, std::vector<Rect>* drawn,
                                      int* widthOut) {
  DrawText(g, x, y, text, color, drawn, widthOut);
}

void ImageFont::DrawStringWithColours(Graphics* g, int x, int y, const std::string& text,
                                      const Color& color, const Rect&, std::vector<Rect>* drawn,
                                      int* widthOut) {
  DrawText(g, x, y, text, color, drawn, widthOut);
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                           const Rect& clip) {
  DrawStringWithColours(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                           const Rect& clip) {
  DrawStringWithColours(g, x, y, text, color, clip, nullptr, nullptr);
}

}  // namespace Quib
