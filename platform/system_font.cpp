/*
 * Turns a font description into a FreeType face and uses it to measure text, render single glyphs
 * and blend text into 32-bit pixels. Create asks fontconfig for the nearest font file, opens and
 * sizes the face, and notes which styles must be imitated. Measuring and drawing both go through
 * Impl::Load and round each advance alike, so measured widths agree with drawn ones. Load
 * overwrites the face's single glyph slot, so one font must not be used by two threads at once;
 * the library lock covers only the opening and freeing of faces.
 */
#include "platform/system_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";

// One FreeType library for the process; faces are made and freed under the lock.
std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

// Made on first use, which Create does under the lock. A failed start is remembered as null and
// not tried again.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

// Finds the file of the face: the family asked for, else the fallback.
bool InitFontconfig() {
  static const bool ready = [] {
    if (!FcInit()) return false;
    // Frees the configuration fontconfig keeps for the process.
    std::atexit([] { FcFini(); });
    return true;
  }();
  return ready;
}

// Fontconfig answers with the closest font it has, so `family` reports what was found, which may
// differ from what was asked. On false the outputs are untouched.
bool MatchFace(const FontDescription& d, std::string& file, int& index, std::string& family) {
  if (!InitFontconfig()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  if (!d.face.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(d.face.c_str()));
  // Added after the requested family, so it ranks second; with an empty face name it is the only
  // family.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFallbackFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, d.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, d.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must precede the match: they apply the configured rules and fill in the
  // properties left unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* path = nullptr;
  FcChar8* name = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
  if (ok) {
    // The strings belong to `match`, so they are copied before it is destroyed.
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
      family = reinterpret_cast<const char*>(name);
  }
  FcPatternDestroy(match);
  return ok;
}

std::u32string FromLatin1(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  // Latin-1 bytes equal their code points. Going through unsigned char keeps 0xE9 from being
  // sign-extended to 0xFFFFFFE9.
  for (unsigned char c : text) out.push_back(c);
  return out;
}

std::u32string FromUtf16(const std::wstring& text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Each element counts as one UTF-16 unit. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600; a surrogate without its partner is passed on as it is.
    char32_t u = static_cast<char32_t>(text[i]) & 0xFFFF;
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size()) {
      char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      if (low >= 0xDC00 && low < 0xE000) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    out.push_back(u);
  }
  return out;
}

// FreeType measures in 1/64 pixel. These round towards minus and plus infinity, also below zero:
// -65 gives -2 here and -1 in RoundUp26. Round26 sends halves upwards, so 32 gives 1 and -32 gives
// 0.
int RoundDown26(FT_Pos v) { return static_cast<int>(v >= 0 ? v / 64 : -((-v + 63) / 64)); }
int RoundUp26(FT_Pos v) { return static_cast<int>(v >= 0 ? (v + 63) / 64 : -((-v) / 64)); }
int Round26(FT_Pos v) { return RoundDown26(v + 32); }

// Coverage 0..255 of one pixel of a row of a rendered glyph bitmap.
uint8_t CoverageAt(const FT_Bitmap& bitmap, const unsigned char* row, unsigned col) {
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return row[col];
  // Eight pixels to a byte, leftmost in the highest bit: column 10 is byte 1, mask 0x20. Other
  // pixel modes count as uncovered.
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
    return (row[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
  return 0;
}

}  // namespace

int ScreenDpiY() { return 96; }

// a * b / c with a 64-bit product, halves rounded away from zero: (-5, 1, 2) gives -((5 + 1) / 2)
// = -3. A zero divisor or a result outside int gives -1, which is also a possible true result.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long n = static_cast<long long>(a) * b;
  long long half = (c > 0 ? c : -static_cast<long long>(c)) / 2;
  long long q = ((n >= 0) == (c > 0)) ? (std::llabs(n) + half) / std::llabs(c)
                                      : -((std::llabs(n) + half) / std::llabs(c));
  if (q > 2147483647LL || q < -2147483648LL) return -1;
  return static_cast<int>(q);
}

struct SystemFont::Impl {
  FT_Face face = nullptr;
  bool emboldenSynth = false;
  bool obliqueSynth = false;
  int underlinePos = 0;  // pixels below the baseline
  int underlineThickness = 1;

  ~Impl() {
    if (face != nullptr) {
      std::lock_guard<std::mutex> lock(LibraryLock());
      FT_Done_Face(face);
    }
  }

  // Loads the glyph into the face's slot, synthesised as asked.
  bool Load(char32_t codePoint, bool render) {
    // A character the font lacks has index 0, which loads the font's missing-glyph shape rather
    // than failing.
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return false;
    // Both change the outline, so they come before rendering. Emboldening also widens the advance,
    // which is why Advance loads the glyph the same way.
    if (obliqueSynth) FT_GlyphSlot_Oblique(face->glyph);
    if (emboldenSynth) FT_GlyphSlot_Embolden(face->glyph);
    if (render && face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      return false;
    return true;
  }

  int Advance(char32_t codePoint) {
    if (IsControl(codePoint) || !Load(codePoint, false)) return 0;
    return Round26(face->glyph->advance.x);
  }
};

SystemFont::SystemFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// These take no room and draw nothing, tab included; the line functions handle carriage return and
// line feed before asking.
bool SystemFont::IsControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}
SystemFont::~SystemFont() = default;

std::unique_ptr<SystemFont> SystemFont::Create(const FontDescription& description) {
  std::string file;
  std::string family;
  int index = 0;
  if (!MatchFace(description, file, index, family)) return nullptr;
  auto impl = std::make_unique<Impl>();
  {
    std::lock_guard<std::mutex> lock(LibraryLock());
    FT_Library library = Library();
    if (library == nullptr || FT_New_Face(library, file.c_str(), index, &impl->face) != 0) {
      // Tells ~Impl that there is no face to free.
      impl->face = nullptr;
      return nullptr;
    }
  }
  FT_Face face = impl->face;
  FT_Size_RequestRec request{};
  // A negative height is the em size: -16 requests 16 * 64 = 1024. Widening before the negation
  // keeps the smallest int from overflowing.
  if (description.height < 0) {
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = static_cast<FT_Long>(-static_cast<long long>(description.height)) * 64;
  } else {
    // A cell height, or the customary 16-pixel em for 0.
    request.type =
        description.height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = static_cast<FT_Long>(description.height > 0 ? description.height : 16) * 64;
  }
  // Sizes above 4096 pixels are refused. On this return `impl` still owns the face and frees it.
  if (request.height > 4096 * 64 || FT_Request_Size(face, &request) != 0) return nullptr;
  // Imitated only when the matched face lacks the style itself, or it would be applied twice. The
  // 600 must agree with the weight asked for in MatchFace.
  impl->emboldenSynth = description.weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  impl->obliqueSynth = description.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  if (FT_IS_SCALABLE(face)) {
    const FT_Fixed scale = face->size->metrics.y_scale;
    // FreeType counts upwards from the baseline and the field downwards, hence the sign: a scaled
    // position of -90 rounds to -1 and is stored as 1. The thickness is at least 1 so that a small
    // font keeps its line.
    impl->underlinePos = -Round26(FT_MulFix(face->underline_position, scale));
    impl->underlineThickness = std::max(1, Round26(FT_MulFix(face->underline_thickness, scale)));
  } else {
    impl->underlinePos = 1;
  }

  std::unique_ptr<SystemFont> font(new SystemFont(std::move(impl)));
  font->description_ = description;
  font->filePath_ = file;
  font->family_ = family;
  font->pixelSize_ = face->size->metrics.y_ppem;
  font->ascent_ = RoundUp26(face->size->metrics.ascender);
  // The descender is negative below the baseline. Rounding both parts up leaves room for partly
  // filled pixel rows: -200 gives 4.
  font->descent_ = RoundUp26(-face->size->metrics.descender);
  return font;
}

bool SystemFont::HasGlyph(char32_t codePoint) {
  return FT_Get_Char_Index(impl_->face, codePoint) != 0;
}

// `out` is emptied first, so a failed load leaves no old glyph in it. The pixels are copied
// because the slot is reused by the next load.
bool SystemFont::RenderGlyph(char32_t codePoint, GlyphBitmap& out) {
  out = GlyphBitmap();
  if (IsControl(codePoint)) return true;  // nothing to show, no advance
  if (!impl_->Load(codePoint, true)) return false;
  const FT_GlyphSlot slot = impl_->face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  out.advance = Round26(slot->advance.x);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int row = 0; row < out.height; ++row) {
    // `pitch` is the bitmap's step in bytes and may exceed the width, while `coverage` is packed
    // without gaps.
    const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    for (int col = 0; col < out.width; ++col)
      out.coverage[static_cast<size_t>(row) * out.width + col] = CoverageAt(bitmap, src, col);
  }
  return true;
}

// LinesWidth and DrawLines do not apply this, so a caller that adds it gets widths different from
// theirs.
int SystemFont::Kerning(char32_t first, char32_t second) {
  FT_Face face = impl_->face;
  if (!FT_HAS_KERNING(face)) return 0;
  FT_Vector delta{};
  if (FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second),
                     FT_KERNING_DEFAULT, &delta) != 0)
    return 0;
  return Round26(delta.x);
}

int SystemFont::LinesWidth(const std::u32string& text) {
  int widest = 0;
  int width = 0;
  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      widest = std::max(widest, width);
      width = 0;
      continue;
    }
    width += impl_->Advance(c);
  }
  // The last line has no line feed to record it, so it is compared here.
  return std::max(widest, width);
}

int SystemFont::TextWidth(const std::string& text) { return LinesWidth(FromLatin1(text)); }
int SystemFont::TextWidth(const std::wstring& text) { return LinesWidth(FromUtf16(text)); }

void SystemFont::DrawText(const TextSurface& surface, int x, int y, const std::string& text,
                          uint8_t red, uint8_t green, uint8_t blue, const TextClip& clip) {
  DrawLines(surface, x, y, FromLatin1(text), red, green, blue, clip);
}

void SystemFont::DrawText(const TextSurface& surface, int x, int y, const std::wstring& text,
                          uint8_t red, uint8_t green, uint8_t blue, const TextClip& clip) {
  DrawLines(surface, x, y, FromUtf16(text), red, green, blue, clip);
}

void SystemFont::DrawLines(const TextSurface& surface, int x, int y, const std::u32string& text,
                           uint8_t red, uint8_t green, uint8_t blue, const TextClip& clip) {
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0 ||
      surface.pitch < surface.width)
    return;
  // The clip met with the surface, in 64 bits so that far-off rectangles cannot overflow.
  const long long left = std::max<long long>(clip.x, 0);
  const long long top = std::max<long long>(clip.y, 0);
  const long long right = std::min<long long>(0LL + clip.x + clip.width, surface.width);
  const long long bottom = std::min<long long>(0LL + clip.y + clip.height, surface.height);
  if (right <= left || bottom <= top) return;

  auto blend = [&](long long px, long long py, unsigned cover) {
    if (cover == 0 || px < left || px >= right || py < top || py >= bottom) return;
    uint32_t& d = surface.pixels[py * surface.pitch + px];
    const unsigned inv = 255 - cover;
    // Weighted mean of old and new colour, with 127 added to round to nearest: 255 over 0 at
    // coverage 128 gives (32640 + 127) / 255 = 128.
    const unsigned r = (((d >> 16) & 0xFF) * inv + red * cover + 127) / 255;
    const unsigned g = (((d >> 8) & 0xFF) * inv + green * cover + 127) / 255;
    const unsigned b = ((d & 0xFF) * inv + blue * cover + 127) / 255;
    // The larger value is kept, so text does not make an opaque pixel more transparent.
    const unsigned a = std::max<unsigned>(d >> 24, cover);
    d = (a << 24) | (r << 16) | (g << 8) | b;
  };

  long long lineTop = y;
  long long penStart = x;
  long long pen = x;
  // Runs once a line is complete, as only then is its end known, and before `pen` goes back to the
  // start. An empty line gets none.
  auto underline = [&]() {
    if (!description_.underline || pen <= penStart) return;
    const long long baseline = lineTop + ascent_;
    for (int t = 0; t < impl_->underlineThickness; ++t)
      for (long long px = penStart; px < pen; ++px)
        blend(px, baseline + impl_->underlinePos + t, 255);
  };
  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      underline();
      lineTop += Height();
      pen = penStart;
      continue;
    }
    // Skipped without moving the pen, just as Advance counts 0 for these.
    if (IsControl(c) || !impl_->Load(c, true)) continue;
    const FT_GlyphSlot slot = impl_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const long long gx = pen + slot->bitmap_left;
    // `y` is the top of the line, and bitmap_top counts up from the baseline: line top 10, ascent
    // 12 and bitmap_top 9 put the first row at 13.
    const long long gy = lineTop + ascent_ - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col)
        blend(gx + col, gy + row, CoverageAt(bitmap, src, col));
    }
    pen += Round26(slot->advance.x);
  }
  underline();
}

}  // namespace platform
