/*
 * Holds an image's pixels in several forms and converts between them on demand: plain 32-bit
 * values with alpha on top, a 256-colour palette with byte indices, and a copy in the display's
 * format. GetBits leads back to plain pixels from whichever form is left, while Palettize and
 * ReleaseBits give the plain ones up. Run tables are built from these forms and cached. After a
 * change to the pixels, MarkBitsChanged must drop the display copy and the run tables, or they
 * would show the old image. An image joins its host's set when constructed and leaves it when
 * destroyed.
 */
#include "framework/graphics/memory_image.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/graphics/image_host.h"
#include "framework/graphics/native_display.h"

namespace Quib {

namespace {

// Larger sizes are refused (treated as empty): width * height must stay well
// inside int and the allocation sane.
constexpr long long kMaxPixels = 1LL << 28;

// Null stays null, so a copied image has just the forms its source has. The bytes are copied raw,
// so T must be trivially copyable.
template <typename T>
T* CopyArray(const T* source, size_t count) {
  if (source == nullptr) return nullptr;
  T* copy = new T[count];
  std::memcpy(copy, source, count * sizeof(T));
  return copy;
}

// A 32-bit shift by a negative count or by 32 and more is undefined, so counts taken from a
// display description are kept in range.
int ClampShift(int shift) { return std::clamp(shift, 0, 31); }

// One display-format value: colour premultiplied by (alpha + 1) / 256, alpha kept.
uint32_t ToDisplayFormat(uint32_t p, const NativeDisplay& d) {
  // The factor runs from 1 to 256, so alpha 255 leaves a colour unchanged. Red is scaled in place,
  // and its largest product, 0xFF0000 * 256, still fits in 32 bits.
  const uint32_t a = (p >> 24) + 1;
  // With alpha 127 the factor is 128, so red 200 becomes 100; the shifts then cut it to redBits
  // and move it to redShift.
  const uint32_t r = ((((p & 0xFF0000u) * a) >> 8) >> ClampShift(24 - d.redBits))
                     << ClampShift(d.redShift);
  const uint32_t g = ((((p & 0xFF00u) * a) >> 8) >> ClampShift(16 - d.greenBits))
                     << ClampShift(d.greenShift);
  const uint32_t b = ((((p & 0xFFu) * a) >> 8) >> ClampShift(8 - d.blueBits))
                     << ClampShift(d.blueShift);
  // Alpha stays in the top byte, which lets AlphaClass read display values just like plain ones.
  return (r & static_cast<uint32_t>(d.redMask)) | (g & static_cast<uint32_t>(d.greenMask)) |
         (b & static_cast<uint32_t>(d.blueMask)) | (p & 0xFF000000u);
}

// Undoes ToDisplayFormat up to rounding.
uint32_t FromDisplayFormat(uint32_t t, const NativeDisplay& d) {
  // Lies between 1 and 256, so the division below cannot be by zero.
  const uint32_t u = (t >> 24) + 1;
  auto channel = [t, u](int maskValue, int bitCount, int shift) {
    const uint32_t mask = static_cast<uint32_t>(maskValue);
    // Dividing by u undoes the premultiply: a stored 100 at alpha 127 returns as 200. The second
    // factor of 256 and the shift put the channel's top bit at bit 7, so a 5-bit value v comes out
    // as v << 3.
    return ((mask & ((mask & t) * 256u / u)) * 256u) >> ClampShift(shift + bitCount);
  };
  const uint32_t r = channel(d.redMask, d.redBits, d.redShift) & 0xFF;
  const uint32_t g = channel(d.greenMask, d.greenBits, d.greenShift) & 0xFF;
  const uint32_t b = channel(d.blueMask, d.blueBits, d.blueShift) & 0xFF;
  return (t & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// Pixel classes of the alpha run table.
inline uint8_t AlphaClass(uint32_t v) {
  // Alpha is the top byte, so comparing whole values is enough: class 0 is alpha 0, class 1 is
  // alpha 255 and class 2 is what lies between.
  if (v <= 0xFFFFFFu) return 0;
  if (v >= 0xFF000000u) return 1;
  return 2;
}

// For each row, byte i is the number of pixels from i to the end of its run
// of one class (runs end with the row), capped at 255.
template <typename ClassOf>
void BuildRunTable(uint8_t* table, int width, int height, ClassOf classOf) {
  std::vector<uint8_t> classes(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    const int row = y * width;
    for (int x = 0; x < width; ++x) classes[x] = classOf(row + x);
    int run = 0;
    for (int x = width - 1; x >= 0; --x) {
      // Going from right to left, each pixel extends its neighbour's run: classes 0 0 1 1 1 give 2
      // 1 3 2 1.
      run = (x == width - 1 || classes[x] != classes[x + 1]) ? 1 : run + 1;
      // Only the stored byte is capped, so 255 may mean that the run goes on: a run of 300 pixels
      // stores 255 in its first 46.
      table[row + x] = static_cast<uint8_t>(std::min(run, 255));
    }
  }
}

}  // namespace

// Needs room for count indices and 256 table entries. Returns false at the 257th distinct colour,
// with both arrays partly written, so the caller must discard them. With a count of 0 the table
// stays unset; Palettize turns such images away beforehand.
bool BuildPalette(const uint32_t* pixels, int count, uint8_t* indices, uint32_t* table) {
  // Values seen, sorted as signed ints, each with its palette index.
  std::vector<std::pair<int32_t, uint8_t>> seen;
  seen.reserve(256);
  int used = 0;
  bool havePrevious = false;
  uint32_t previous = 0;
  uint8_t previousIndex = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t value = pixels[i];
    if (havePrevious && value == previous) {  // runs of one colour are common
      indices[i] = previousIndex;
      continue;
    }
    const int32_t key = static_cast<int32_t>(value);
    // The search needs seen sorted by colour, while indices are given out in order of first
    // appearance. Inserting in the middle therefore changes no index already written.
    auto it = std::lower_bound(seen.begin(), seen.end(), key,
                               [](const auto& entry, int32_t k) { return entry.first < k; });
    uint8_t index;
    if (it != seen.end() && it->first == key) {
      index = it->second;
    } else {
      if (used == 256) return false;
      index = static_cast<uint8_t>(used);
      seen.insert(it, {key, index});
      table[used++] = value;
    }
    indices[i] = index;
    havePrevious = true;
    previous = value;
    previousIndex = index;
  }
  // Unused entries repeat a used colour so that scans of the whole table (the
  // alpha flags) see no colour the image does not have.
  if (used > 0)
    for (int i = used; i < 256; ++i) table[i] = table[0];
  return true;
}

MemoryImage::MemoryImage() : MemoryImage(gImageHost) {}

// The host may be null; the image is then in no set and falls back to the default display format.
MemoryImage::MemoryImage(ImageHost* host) : app(host) {
  if (app != nullptr) app->AddMemoryImage(this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      bitsChangedCount(other.bitsChangedCount),
      texData(nullptr),
      texFlags(other.texFlags),
      forcedAlphaFlags(other.forcedAlphaFlags),
      hasTransparency(other.hasTransparency),
      hasTranslucency(other.hasTranslucency),
      opaqueCopy(other.opaqueCopy),
      drawFromBits(other.drawFromBits),
      purgeBits(other.purgeBits),
      wantPalette(other.wantPalette),
      bitsChanged(other.bitsChanged),
      app(other.app) {
  auto& source = const_cast<MemoryImage&>(other);
  // A source left with only a display copy or textures gets plain bits for the length of the copy
  // and loses them again below, so it is written to for a while although it is passed as const.
  const bool built = source.bits == nullptr && source.colorTable == nullptr;
  if (built) source.GetBits();
  const size_t n = static_cast<size_t>(source.PixelCount());
  // The extra element carries the sentinel along.
  bits = CopyArray(source.bits, n + 1);
  colorTable = CopyArray(source.colorTable, 256);
  colorIndices = CopyArray(source.colorIndices, n);
  // Beside a palette the display copy is a table of 256 entries; otherwise it has one value per
  // pixel.
  displayBits = CopyArray(source.displayBits, source.colorTable != nullptr ? 256 : n);
  alphaRunTable = CopyArray(source.alphaRunTable, n);
  additiveRunTable = CopyArray(source.additiveRunTable, n);
  if (built) source.FreeBits();
  if (app != nullptr) app->AddMemoryImage(this);
}

MemoryImage::~MemoryImage() {
  // Leaving the set comes first, so that a walk over the host's images cannot pick this one up
  // while its arrays are being freed.
  if (app != nullptr) app->RemoveMemoryImage(this);
  FreeBits();
  FreePalette();
  FreeDisplayBits();
  FreeRunTables();
}

// Multiplies in 64 bits, so a huge size cannot wrap round to a small count. A refused size counts
// as 0 pixels although width and height keep their values.
int MemoryImage::PixelCount() const {
  if (width <= 0 || height <= 0) return 0;
  const long long n = static_cast<long long>(width) * height;
  return n > kMaxPixels ? 0 : static_cast<int>(n);
}

const NativeDisplay* MemoryImage::DisplayFormat(const NativeDisplay* display) const {
  if (display != nullptr) return display;
  if (app != nullptr) return app->GetDisplayFormat();
  return &DefaultDisplayFormat();
}

void MemoryImage::FreeBits() {
  delete[] bits;
  bits = nullptr;
}

void MemoryImage::FreePalette() {
  // A display-format copy made beside a palette is the 256-entry table of
  // that palette; without the indices it would be read as pixels.
  if (colorTable != nullptr || colorIndices != nullptr) FreeDisplayBits();
  delete[] colorTable;
  colorTable = nullptr;
  delete[] colorIndices;
  colorIndices = nullptr;
}

void MemoryImage::FreeDisplayBits() {
  delete[] displayBits;
  displayBits = nullptr;
}

void MemoryImage::FreeRunTables() {
  delete[] alphaRunTable;
  alphaRunTable = nullptr;
  delete[] additiveRunTable;
  additiveRunTable = nullptr;
}

// Rebuilds missing pixels from the palette, else the display copy, else the textures; with none of
// them they are zero. The palette is given up, since writes through the returned pointer would not
// reach it. The image keeps ownership, and whoever writes must call MarkBitsChanged afterwards.
uint32_t* MemoryImage::GetBits() {
  if (bits != nullptr) return bits;
  const int n = PixelCount();
  // One element beyond the pixels holds the sentinel, so even an empty image gets a real buffer.
  bits = new uint32_t[static_cast<size_t>(n) + 1]();
  bits[n] = kSentinel;
  if (IsPalettized()) {
    for (int i = 0; i < n; ++i) bits[i] = colorTable[colorIndices[i]];
    FreePalette();
  } else if (displayBits != nullptr) {
    const NativeDisplay& format = *DisplayFormat(nullptr);
    for (int i = 0; i < n; ++i) bits[i] = FromDisplayFormat(displayBits[i], format);
  } else if (texData != nullptr && app != nullptr) {
    // A failed read leaves zeroed pixels rather than a partial image. The sentinel is written
    // again because the read has had the buffer.
    if (!app->ReadTextureBits(this)) std::fill(bits, bits + n, 0u);
    bits[n] = kSentinel;
  }
  return bits;
}

// Takes a copy of source, which must hold newWidth * newHeight values; null gives zeroed pixels.
// Without commit the alpha flags stay as they were until a later UpdateAlphaFlags.
void MemoryImage::SetBits(const uint32_t* source, int newWidth, int newHeight, bool commit) {
  if (source != nullptr && source == bits) return;
  FreePalette();
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  if (bits == nullptr || newWidth != width || newHeight != height) {
    // The source may lie in the old bits: free them only after the copy.
    uint32_t* old = bits;
    width = newWidth;
    height = newHeight;
    const int n = PixelCount();
    bits = new uint32_t[static_cast<size_t>(n) + 1];
    if (source != nullptr)
      std::memcpy(bits, source, static_cast<size_t>(n) * sizeof(uint32_t));
    else
      std::fill(bits, bits + n, 0u);
    bits[n] = kSentinel;
    delete[] old;
  } else {
    // The size is unchanged, so the buffer is reused; source may overlap it, which memmove allows
    // and memcpy does not.
    const int n = PixelCount();
    if (source != nullptr)
      std::memmove(bits, source, static_cast<size_t>(n) * sizeof(uint32_t));
    else
      std::fill(bits, bits + n, 0u);
    bits[n] = kSentinel;
  }
  MarkBitsChanged();
  if (commit) UpdateAlphaFlags();
}

// Makes no buffer itself: the next GetBits allocates one for the new size.
void MemoryImage::Create(int newWidth, int newHeight) {
  FreeBits();
  // The old palette no longer matches the new size.
  FreePalette();
  width = std::max(newWidth, 0);
  height = std::max(newHeight, 0);
  // Both flags are raised as the cautious answer until UpdateAlphaFlags scans the pixels.
  hasTransparency = true;
  hasTranslucency = true;
  MarkBitsChanged();
}

void MemoryImage::MarkBitsChanged() {
  bitsChanged = true;
  ++bitsChangedCount;
  FreeDisplayBits();
  FreeRunTables();
}

// Does nothing while the pixels are unchanged or the flags are forced. A palette is scanned in
// place of the pixels, and an image with neither counts as transparent.
void MemoryImage::UpdateAlphaFlags() {
  if (!bitsChanged || forcedAlphaFlags) return;
  hasTransparency = false;
  hasTranslucency = false;
  const uint32_t* values = nullptr;
  int count = 0;
  if (bits != nullptr) {
    values = bits;
    count = PixelCount();
  } else if (colorTable != nullptr) {
    values = colorTable;
    count = 256;
  } else {
    hasTransparency = true;
  }
  // 0x00FFFFFF marks transparency, 0x80000000 translucency and 0xFF000000 neither; the scan ends
  // early once both are found.
  for (int i = 0; i < count && !(hasTransparency && hasTranslucency); ++i) {
    if (values[i] < 0x1000000u)
      hasTransparency = true;
    else if (values[i] < 0xFF000000u)
      hasTranslucency = true;
  }
  bitsChanged = false;
}

// From here on UpdateAlphaFlags leaves the two flags alone, whatever the pixels hold.
void MemoryImage::SetForcedAlphaFlags(bool transparency, bool translucency) {
  forcedAlphaFlags = true;
  hasTransparency = transparency;
  hasTranslucency = translucency;
}

void MemoryImage::SetOpaqueCopy(bool opaque) { opaqueCopy = opaque; }

void MemoryImage::SetDrawFromBits(bool fromBits) { drawFromBits = fromBits; }

// A palettized image gets 256 table entries, any other one value per pixel, so check IsPalettized
// before indexing the result. The copy is cached: display matters only when it is built, not while
// it exists.
uint32_t* MemoryImage::GetDisplayFormatBits(const NativeDisplay* display) {
  if (displayBits != nullptr) return displayBits;
  // The flags are settled while exact pixels are at hand, because ReleaseBits may free those right
  // after this call.
  UpdateAlphaFlags();
  const NativeDisplay& format = *DisplayFormat(display);
  if (IsPalettized()) {
    displayBits = new uint32_t[256];
    for (int i = 0; i < 256; ++i) displayBits[i] = ToDisplayFormat(colorTable[i], format);
    return displayBits;
  }
  const uint32_t* pixels = GetBits();
  const int n = PixelCount();
  displayBits = new uint32_t[static_cast<size_t>(std::max(n, 1))]();
  for (int i = 0; i < n; ++i) displayBits[i] = ToDisplayFormat(pixels[i], format);
  return displayBits;
}

uint8_t* MemoryImage::GetAlphaRunTable() {
  UpdateAlphaFlags();
  if (alphaRunTable != nullptr) return alphaRunTable;
  const int n = PixelCount();
  uint8_t* table = new uint8_t[static_cast<size_t>(std::max(n, 1))]();
  // An image refused for its size still has a large width and height, so the loops get 0 by 0 to
  // match the one-entry table.
  const int w = n > 0 ? width : 0;
  const int h = n > 0 ? height : 0;
  if (IsPalettized()) {
    const uint32_t* lookup = displayBits != nullptr ? displayBits : colorTable;
    const uint8_t* indices = colorIndices;
    BuildRunTable(table, w, h, [&](int i) { return AlphaClass(lookup[indices[i]]); });
  } else {
    // The display copy has the same alpha, and using it spares a rebuild of the plain bits.
    const uint32_t* values = displayBits != nullptr ? displayBits : GetBits();
    BuildRunTable(table, w, h, [&](int i) { return AlphaClass(values[i]); });
  }
  alphaRunTable = table;
  return alphaRunTable;
}

uint8_t* MemoryImage::GetAdditiveRunTable(const NativeDisplay* display) {
  if (additiveRunTable != nullptr) return additiveRunTable;
  const uint32_t* values = GetDisplayFormatBits(display);
  const int n = PixelCount();
  uint8_t* table = new uint8_t[static_cast<size_t>(std::max(n, 1))]();
  const int w = n > 0 ? width : 0;
  const int h = n > 0 ? height : 0;
  // Black adds nothing in additive drawing, so class 1 marks pixels that change nothing. With
  // 8-bit channels a pixel of alpha 0 was scaled to black and counts too.
  auto black = [](uint32_t v) { return static_cast<uint8_t>((v & 0xFFFFFFu) == 0); };
  if (IsPalettized()) {
    const uint8_t* indices = colorIndices;
    BuildRunTable(table, w, h, [&](int i) { return black(values[indices[i]]); });
  } else {
    BuildRunTable(table, w, h, [&](int i) { return black(values[i]); });
  }
  additiveRunTable = table;
  return additiveRunTable;
}

// The request is remembered in purgeBits, so ApplyPendingOptions can try again when the textures
// were not there yet.
void MemoryImage::ReleaseBits() {
  purgeBits = true;
  // Without an application there is no display: 2-D mode.
  if (app != nullptr && app->Is3DMode()) {
    if (texData == nullptr) return;  // stays pending until the textures exist
    FreeBits();
    FreePalette();
    return;
  }
  if (bits == nullptr && colorIndices == nullptr) return;
  // Must come before the bits are freed: it is built from them, and GetBits can later restore the
  // pixels from it, up to rounding.
  GetDisplayFormatBits(nullptr);
  FreeBits();
  // The palette may go only if textures can replace it. Without them its indices are still needed,
  // as the display copy beside them is just a colour table.
  if (texData != nullptr) FreePalette();
}

void MemoryImage::FreeSoftwareTables() {
  // The display copy may be the last form of the pixels, so plain bits are rebuilt before it is
  // freed.
  if (bits == nullptr && colorIndices == nullptr) GetBits();
  FreeDisplayBits();
  FreeRunTables();
}

void MemoryImage::DropTextureData() {
  if (app != nullptr) app->RemoveImageFromDisplay(this);
}

void MemoryImage::FreeAllDerived() {
  // This order lets GetBits still read the textures if they hold the only pixels left.
  FreeSoftwareTables();
  DropTextureData();
}

void MemoryImage::ApplyPendingOptions() {
  // Palettizing comes first because it works on exact pixels; after ReleaseBits there might be
  // only a rounded display copy.
  if (wantPalette) Palettize();
  if (purgeBits) ReleaseBits();
}

// Keeps the alpha run table, since alpha is the same in each display format; the black runs depend
// on the converted colours and must go.
void MemoryImage::FreeDerivedTables() {
  if (bits == nullptr && colorIndices == nullptr) GetBits();
  FreeDisplayBits();
  delete[] additiveRunTable;
  additiveRunTable = nullptr;
}

// Returns true if the image has a palette afterwards. Too many colours clear wantPalette, so
// ApplyPendingOptions does not repeat a hopeless search; an empty image leaves it as it was.
bool MemoryImage::Palettize() {
  UpdateAlphaFlags();
  if (colorTable != nullptr) return true;
  const uint32_t* pixels = GetBits();
  const int n = PixelCount();
  if (n == 0) return false;
  uint8_t* indices = new uint8_t[static_cast<size_t>(n)];
  uint32_t* table = new uint32_t[256];
  if (!BuildPalette(pixels, n, indices, table)) {
    delete[] indices;
    delete[] table;
    wantPalette = false;
    return false;
  }
  colorIndices = indices;
  colorTable = table;
  FreeBits();
  // A copy with one value per pixel would now be read as the palette's 256-entry table, so it
  // cannot stay.
  FreeDisplayBits();
  wantPalette = true;
  return true;
}

}  // namespace Quib
