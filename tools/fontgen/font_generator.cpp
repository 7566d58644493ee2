/*
 * Turns an installed face into a PNG glyph atlas and a text descriptor that refers to it.
 * ParseArguments fills and checks an Options; Generate renders each wanted character once, packs
 * the bitmaps in rows, writes the image, then composes the descriptor in memory and writes it
 * last. The descriptor's lists of characters, rectangles, offsets and widths run parallel: entry i
 * of each belongs to glyph i, so all four are built from one vector in one order. Quote puts
 * characters into the form the descriptor language reads back.
 */
#include "tools/fontgen/font_generator.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "framework/imagelib_png/png_image.h"
#include "framework/util/path_utils.h"
#include "platform/system_font.h"

namespace fontgen {

namespace {

// One rendered character. x and y are the top left corner of its bitmap in the atlas; they stay 0
// when the bitmap has no area, since it then takes no room there.
struct Glyph {
  char ch;
  platform::GlyphBitmap bitmap;
  int x = 0;
  int y = 0;
};

// Accepts a whole decimal number in -100000..100000 and otherwise leaves out untouched. strtol
// stops at the first character it cannot use, so "12x" leaves end on the x and fails. Empty text
// needs its own test because end then points at the terminator. A number too large for a long
// comes back as the type's limit and fails the range test.
bool ToInt(const std::string& text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < -100000 || v > 100000) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

std::string Quote(const std::string& text) {
  // A double quote goes inside single quotes; a backslash, and the quote that
  // delimits (a pair may hold both kinds), are escaped.
  const char q = text.find('"') != std::string::npos ? '\'' : '"';
  std::string out(1, q);
  for (char c : text) {
    // For the pair '" the delimiter is a single quote, so the first character is escaped and the
    // second is not: '\'"'.
    if (c == '\\' || c == q) out += '\\';
    out += c;
  }
  out += q;
  return out;
}

bool ParseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option. Advancing i here makes the loop step over the value,
    // while a still refers to the option's name for the message. The value may begin with a dash,
    // which lets negative shadow offsets through.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    auto number = [&](int& out) {
      std::string v;
      if (!value(v)) return false;
      if (!ToInt(v, out)) {
        error = a + ": not a number: " + v;
        return false;
      }
      return true;
    };
    std::string v;
    if (a == "--face") {
      if (!value(o.face)) return false;
    } else if (a == "--size") {
      if (!number(o.pixelSize)) return false;
    } else if (a == "--point-size") {
      if (!number(o.pointSize)) return false;
    } else if (a == "--chars") {
      if (!value(o.chars)) return false;
    } else if (a == "--shadow") {
      o.shadow = true;
      // Two values follow the option; || works from left to right, so the first is x and the
      // second y.
      if (!number(o.shadowX) || !number(o.shadowY)) return false;
    } else if (a == "--map") {
      if (!value(v)) return false;
      if (v.size() != 2) {
        error = "--map takes two characters: from and to";
        return false;
      }
      o.charMap.emplace_back(v[0], v[1]);
    } else if (a == "--atlas-width") {
      if (!number(o.atlasWidth)) return false;
    } else if (a == "--out") {
      if (!value(o.outBase)) return false;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // These checks wait until all arguments are read, so the options can come in any order and the
  // defaults are checked too.
  if (o.outBase.empty()) {
    error = "--out is required";
    return false;
  }
  if (o.pixelSize <= 0 || o.pixelSize > 512) {
    error = "--size must be 1..512";
    return false;
  }
  if (o.atlasWidth < 16) {
    error = "--atlas-width must be at least 16";
    return false;
  }
  return true;
}

bool Generate(const Options& options, Result& result, std::string& error) {
  // A reused Result must start from zero, because kerningPairs is counted up in place.
  result = Result();
  platform::FontDescription description;
  description.face = options.face;
  description.height = -options.pixelSize;
  auto font = platform::SystemFont::Create(description);
  if (font == nullptr) {
    error = "no face found for " + options.face;
    return false;
  }
  result.family = font->Family();

  std::string chars = options.chars;
  if (chars.empty())
    for (int c = 32; c < 127; ++c) chars.push_back(static_cast<char>(c));
  // Each character once, in the order given.
  std::string unique;
  for (char c : chars)
    if (unique.find(c) == std::string::npos) unique.push_back(c);

  std::vector<Glyph> glyphs;
  for (char c : unique) {
    Glyph g;
    g.ch = c;
    // A character that fails to render is dropped here, and with it from the lists, the kerning
    // and the glyph count. The cast keeps Latin-1 characters above 127 from turning negative where
    // char is signed.
    if (!font->RenderGlyph(static_cast<unsigned char>(c), g.bitmap)) continue;
    glyphs.push_back(std::move(g));
  }

  // Rows of glyphs with a pixel of room around each.
  int x = 1;
  int y = 1;
  int rowHeight = 0;
  int atlasWidth = 1;
  for (Glyph& g : glyphs) {
    if (g.bitmap.width == 0 || g.bitmap.height == 0) continue;
    // Wraps when the glyph and its right margin would pass the limit. With a limit of 16 and three
    // 6 by 8 glyphs, the first two go to x 1 and 8; the third would need 15 + 6 + 1 = 22, so it
    // starts a row at y 10, and the atlas ends up 15 by 19. The x > 1 test keeps a glyph wider
    // than the limit from wrapping out of an empty row: it stays there and widens the atlas.
    if (x + g.bitmap.width + 1 > options.atlasWidth && x > 1) {
      x = 1;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    g.x = x;
    g.y = y;
    x += g.bitmap.width + 1;
    atlasWidth = std::max(atlasWidth, x);
    rowHeight = std::max(rowHeight, g.bitmap.height);
  }
  const int atlasHeight = std::max(1, y + rowHeight + 1);
  // White glyphs whose alpha is the coverage, so that drawing tints them.
  std::vector<uint32_t> pixels(static_cast<size_t>(atlasWidth) * atlasHeight, 0x00FFFFFFu);
  for (const Glyph& g : glyphs)
    for (int row = 0; row < g.bitmap.height; ++row)
      for (int col = 0; col < g.bitmap.width; ++col) {
        // Coverage is stored row by row with the bitmap's own width as stride, while the target
        // uses the atlas width. A coverage of 128 becomes the pixel 0x80FFFFFF.
        const uint32_t cover = g.bitmap.coverage[static_cast<size_t>(row) * g.bitmap.width + col];
        pixels[static_cast<size_t>(g.y + row) * atlasWidth + g.x + col] =
            (cover << 24) | 0x00FFFFFFu;
      }
  const std::string imagePath = options.outBase + ".png";
  if (!Quib::WritePngFile(imagePath, pixels.data(), atlasWidth, atlasHeight)) {
    error = "cannot write " + imagePath;
    return false;
  }

  const int ascent = font->Ascent();
  std::ostringstream d;
  d << "# " << result.family << " at " << options.pixelSize << " pixels, made by fontgen.\n";
  if (options.pointSize > 0) d << "SetDefaultPointSize " << options.pointSize << ";\n";
  d << "Define Chars (";
  for (size_t i = 0; i < glyphs.size(); ++i)
    d << (i ? " " : "") << Quote(std::string(1, glyphs[i].ch));
  d << ");\nDefine Rects (";
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    // A glyph without area still gets an entry, 0 0 0 0, to keep the lists parallel; its advance
    // is written with the widths.
    const bool empty = g.bitmap.width == 0 || g.bitmap.height == 0;
    d << (i ? " " : "") << "(" << (empty ? 0 : g.x) << " " << (empty ? 0 : g.y) << " "
      << (empty ? 0 : g.bitmap.width) << " " << (empty ? 0 : g.bitmap.height) << ")";
  }
  d << ");\nDefine Offsets (";
  // Turns the bitmap's top, counted up from the baseline, into a distance down from the top of the
  // line: with ascent 15 and top 12 the glyph starts 3 pixels down.
  for (size_t i = 0; i < glyphs.size(); ++i)
    d << (i ? " " : "") << "(" << glyphs[i].bitmap.left << " " << ascent - glyphs[i].bitmap.top
      << ")";
  d << ");\nDefine Widths (";
  for (size_t i = 0; i < glyphs.size(); ++i) d << (i ? " " : "") << glyphs[i].bitmap.advance;
  d << ");\n";
  d << "CreateLayer Main;\n";
  // Only the file name is written, as the image lies beside the descriptor: both paths grow from
  // outBase.
  d << "LayerSetImage Main " << Quote(Quib::PathFileName(imagePath)) << ";\n";
  if (options.pointSize > 0) d << "LayerSetPointSize Main " << options.pointSize << ";\n";
  d << "LayerSetAscent Main " << ascent << ";\n";
  // The image map measures the line height from the glyphs' offsets: they come first, so that
  // the height reaches the descenders.
  d << "LayerSetCharOffsets Main Chars Offsets;\n";
  d << "LayerSetImageMap Main Chars Rects;\n";
  d << "LayerSetCharWidths Main Chars Widths;\n";

  std::string pairs;
  std::string offsets;
  for (const Glyph& a : glyphs)
    for (const Glyph& b : glyphs) {
      // Asks for every ordered pair, a glyph with itself included, as AV and VA can differ. 95
      // glyphs make 9025 calls; pairs without kerning are not written.
      const int k =
          font->Kerning(static_cast<unsigned char>(a.ch), static_cast<unsigned char>(b.ch));
      if (k == 0) continue;
      pairs += (pairs.empty() ? "" : " ") + Quote(std::string{a.ch, b.ch});
      // Keeps the written offset within a signed byte, so -200 becomes -128.
      offsets += (offsets.empty() ? "" : " ") + std::to_string(std::clamp(k, -128, 127));
      ++result.kerningPairs;
    }
  if (!pairs.empty()) d << "LayerSetKerningPairs Main (" << pairs << ") (" << offsets << ");\n";

  if (!options.charMap.empty()) {
    std::string from;
    std::string to;
    for (const auto& [f, t] : options.charMap) {
      from += (from.empty() ? "" : " ") + Quote(std::string(1, f));
      to += (to.empty() ? "" : " ") + Quote(std::string(1, t));
    }
    d << "SetCharMap (" << from << ") (" << to << ");\n";
  }
  if (options.shadow) {
    d << "# A shadow under the glyphs.\n";
    d << "CreateLayerFrom Shadow Main;\n";
    d << "LayerSetOffset Shadow (" << options.shadowX << " " << options.shadowY << ");\n";
    d << "LayerSetColorMult Shadow (0 0 0 0.6);\n";
    d << "LayerSetColorAdd Shadow (0.1 0.1 0.3 0);\n";
    d << "LayerSetBaseOrder Shadow -1;\n";
  }

  const std::string descriptorPath = options.outBase + ".txt";
  std::ofstream out(descriptorPath, std::ios::binary);
  out << d.str();
  // Closing flushes the buffer, so the test below catches a failed write as well as a failed open.
  out.close();
  if (!out) {
    error = "cannot write " + descriptorPath;
    return false;
  }
  result.glyphs = static_cast<int>(glyphs.size());
  result.atlasWidth = atlasWidth;
  result.atlasHeight = atlasHeight;
  return true;
}

}  // namespace fontgen
