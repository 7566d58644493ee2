/*
 * Checks the GIF decoder against streams built here and, where outside tools are installed,
 * against the pixels those tools produce. GifSpec describes a file, BuildGif writes its bytes with
 * the codes from LzwData, and Decode runs them through the decoder from memory. The tests that use
 * tools go through files in a temporary folder and compare with Reference. Built files start with
 * 13 header bytes and, unless the table is local, the colour table, so some tests damage or cut
 * them at computed offsets.
 */
#include "framework/imagelib/gif_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "framework/imagelib/image_test_tools.h"
#include "platform/testing/temp_folder.h"

namespace Quib::ImageLib {
namespace {

using namespace test;

// LZW codes for the indices, packed into data sub-blocks. The table is never
// cleared after the start: once full, it stays as it is (a deferred clear).
std::vector<uint8_t> LzwData(const std::vector<uint8_t>& indices, int m) {
  const int clear = 1 << m;
  std::vector<uint8_t> packed;
  uint32_t bits = 0;
  int count = 0;
  int size = m + 1;
  int decoderNext = clear + 2;
  int codesSinceClear = 0;
  // Low bits go out first. Fewer than 8 bits stay behind between calls, so a code of 12 bits
  // always fits beside them.
  auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << count;
    count += size;
    while (count >= 8) {
      packed.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  // Follows the code size a decoder will use.
  auto emit = [&](int code) {
    put(code);
    // The decoder makes no table entry for the first code after a clear and one for each later
    // code until its table is full. With m = 2 the third code takes decoderNext from 7 to 8, and
    // the codes after it have 4 bits. At 4096 the size stays at 12.
    if (codesSinceClear++ >= 1 && decoderNext < 4096) {
      ++decoderNext;
      if ((decoderNext & ((1 << size) - 1)) == 0 && decoderNext < 4096) ++size;
    }
  };
  // The clear goes through put and not emit, because it must not count as the first code after the
  // clear.
  put(clear);
  std::map<std::string, int> table;
  // Indices must be below clear. A larger one has no entry here, and table[w] would then quietly
  // create the code 0.
  for (int i = 0; i < clear; ++i) table[std::string(1, static_cast<char>(i))] = i;
  int next = clear + 2;
  std::string w;
  for (uint8_t index : indices) {
    const std::string wc = w + static_cast<char>(index);
    if (table.count(wc)) {
      w = wc;
      continue;
    }
    // w is the longest string matched so far. Its code goes out when the next index breaks the
    // match, and that index begins the next string.
    emit(table[w]);
    if (next < 4096) table[wc] = next++;
    w = std::string(1, static_cast<char>(index));
  }
  if (!w.empty()) emit(table[w]);
  put(clear + 1);
  // Zero bits fill up the last byte.
  if (count > 0) packed.push_back(static_cast<uint8_t>(bits));
  std::vector<uint8_t> blocks;
  // The count of a sub-block is a single byte, so 255 data bytes are the most it can announce.
  for (size_t at = 0; at < packed.size(); at += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - at);
    blocks.push_back(static_cast<uint8_t>(n));
    blocks.insert(blocks.end(), packed.begin() + static_cast<long>(at),
                  packed.begin() + static_cast<long>(at + n));
  }
  blocks.push_back(0);
  return blocks;
}

// GIF keeps 16-bit values low byte first, so 300 becomes 0x2C, 0x01.
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A file with one image, as BuildGif writes it. The indices stand in stream order, so an
// interlaced image lists its rows pass by pass, and each index must be below 1 << minCodeSize.
// That size is separate from tableBits, which lets a test use indices past the end of the table. A
// transparent value of -1 leaves the control block out.
struct GifSpec {
  int width = 1;
  int height = 1;
  int tableBits = 2;  // 2^tableBits entries in the table
  bool localTable = false;
  bool interlaced = false;
  int transparent = -1;
  std::vector<uint8_t> indices;
  int minCodeSize = 2;
};

// Entry 1 is 0xFF32B407. From i = 7 on the red sum passes 255, but its extra bits fall on alpha
// bits that are already set, so the alpha stays 0xFF. The blue part, i * 7, keeps the entries of a
// 32-colour table apart.
uint32_t TableColor(int i) {
  return 0xFF000000u | static_cast<uint32_t>(i * 40 + 10) << 16 |
         static_cast<uint32_t>(200 - i * 20) << 8 | static_cast<uint32_t>(i * 7);
}

std::vector<uint8_t> Table(int bits) {
  std::vector<uint8_t> t;
  for (int i = 0; i < (1 << bits); ++i) {
    // Only the three colour bytes are stored; the decoder puts the alpha of 0xFF back, so its
    // pixels can be compared with TableColor directly.
    const uint32_t c = TableColor(i);
    t.push_back(static_cast<uint8_t>(c >> 16));
    t.push_back(static_cast<uint8_t>(c >> 8));
    t.push_back(static_cast<uint8_t>(c));
  }
  return t;
}

std::vector<uint8_t> BuildGif(const GifSpec& s) {
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(g, s.width);
  Put16(g, s.height);
  const std::vector<uint8_t> table = Table(s.tableBits);
  // The size field holds tableBits - 1: two bits give 0x81, which the decoder reads as four
  // colours.
  g.push_back(static_cast<uint8_t>(s.localTable ? 0 : 0x80 | (s.tableBits - 1)));
  g.push_back(0);
  g.push_back(0);
  if (!s.localTable) g.insert(g.end(), table.begin(), table.end());
  // The block has 4 data bytes: the flag for transparency, two bytes of delay and the index. The
  // last 0 ends the extension.
  if (s.transparent >= 0)
    g.insert(g.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(s.transparent), 0});
  g.push_back(',');
  Put16(g, 0);
  Put16(g, 0);
  Put16(g, s.width);
  Put16(g, s.height);
  g.push_back(static_cast<uint8_t>((s.localTable ? 0x80 | (s.tableBits - 1) : 0) |
                                   (s.interlaced ? 0x40 : 0)));
  if (s.localTable) g.insert(g.end(), table.begin(), table.end());
  g.push_back(static_cast<uint8_t>(s.minCodeSize));
  const std::vector<uint8_t> data = LzwData(s.indices, s.minCodeSize);
  g.insert(g.end(), data.begin(), data.end());
  g.push_back(';');
  return g;
}

std::unique_ptr<Image> Decode(const std::vector<uint8_t>& bytes) {
  MemoryImageSource source(bytes.data(), bytes.size());
  return std::unique_ptr<Image>(DecodeGIF(source));
}

// Reference pixels of the first frame from the outside tool.
Pixels Reference(const platform::test_support::TempFolder& folder, const std::string& gif) {
  Pixels p;
  // ASSERT macros cannot be used in a function that returns a value, so after a failure the caller
  // still goes on with whatever p holds.
  EXPECT_TRUE(RunTool(std::string(CONVERT_TOOL) + " " + Quote(gif + "[0]") + " -depth 8 " +
                      Quote("pam:" + (folder / "ref.pam"))));
  EXPECT_TRUE(ReadNetpbm(folder / "ref.pam", p));
  return p;
}

TEST(GifDecoder, FilesMadeByAnotherToolDecodeToItsPixels) {
  if (!HaveTool(CONVERT_TOOL)) GTEST_SKIP() << "no image converter installed";
  platform::test_support::TempFolder folder("gif");
  const std::string opaque = folder / "opaque.pam";
  const std::string clear = folder / "clear.pam";
  WritePam(opaque, Pattern(61, 29, false));
  Pixels holes = Pattern(61, 29, false);
  // Every fifth pixel loses its alpha, which makes the converter write a transparent index.
  for (size_t i = 0; i < holes.bits.size(); i += 5) holes.bits[i] &= 0x00FFFFFFu;
  WritePam(clear, holes);
  const std::string second = folder / "second.pam";
  WritePam(second, Pattern(61, 29, false, 99));
  // The last case leaves a frame smaller than its screen. The decoder takes its size from the
  // image descriptor, so the result has the size of the frame.
  const struct {
    const char* name;
    std::string arguments;
  } cases[] = {
      {"256 colours", Quote(opaque) + " -colors 256"},
      {"16 colours", Quote(opaque) + " -colors 16"},
      {"2 colours", Quote(opaque) + " -colors 2"},
      {"transparent", Quote(clear) + " -colors 64"},
      {"interlaced", Quote(opaque) + " -interlace GIF -colors 100"},
      {"animated", "-loop 0 -delay 10 " + Quote(opaque) + " " + Quote(second) + " -colors 50"},
      {"smaller than the screen", Quote(opaque) + " -colors 30 -crop 20x10+5+7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string gif = folder / "made.gif";
    ASSERT_TRUE(RunTool(std::string(CONVERT_TOOL) + " " + c.arguments + " " + Quote(gif)));
    std::unique_ptr<Image> image(LoadGIFImage(gif));
    ExpectSamePixels(image.get(), Reference(folder, gif), true);
  }
}

TEST(GifDecoder, InterlacedRowsLandOnceInGifOrder) {
  for (int height : {1, 2, 3, 4, 5, 9, 17}) {
    SCOPED_TRACE(height);
    GifSpec s;
    s.width = 2;
    s.height = height;
    // Five bits give 32 colours, enough for each row of the highest image, 17, to have an index of
    // its own.
    s.tableBits = 5;
    s.minCodeSize = 5;
    s.interlaced = true;
    // The stream holds rows in pass order; row r's pixels carry index r.
    std::vector<int> order;
    for (int start : {0, 4, 2, 1})
      for (int r = start; r < height; r += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
        order.push_back(r);
    // The passes together must name each row once; otherwise the stream would hold too few or too
    // many pixels for the image.
    ASSERT_EQ(order.size(), static_cast<size_t>(height));
    for (int r : order) s.indices.insert(s.indices.end(), 2, static_cast<uint8_t>(r));
    const auto image = Decode(BuildGif(s));
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < height; ++y) EXPECT_EQ(image->bits[y * 2 + 1], TableColor(y)) << y;
  }
  // A return and not a skip, because the checks above have already run without the tool.
  if (!HaveTool(CONVERT_TOOL)) return;
  platform::test_support::TempFolder folder("gif");
  for (int height : {1, 2, 3, 4, 5, 9}) {
    SCOPED_TRACE(height);
    WritePam(folder / "rows.pam", Pattern(3, height, false, static_cast<uint32_t>(height)));
    const std::string gif = folder / "rows.gif";
    ASSERT_TRUE(RunTool(std::string(CONVERT_TOOL) + " " + Quote(folder / "rows.pam") +
                        " -interlace GIF " + Quote(gif)));
    std::unique_ptr<Image> image(LoadGIFImage(gif));
    ExpectSamePixels(image.get(), Reference(folder, gif), true);
  }
}

TEST(GifDecoder, AFullTableWithoutAClearKeepsDecoding) {
  GifSpec s;
  s.width = 300;
  s.height = 200;
  s.tableBits = 2;
  // A fixed seed gives the same noise on each run. Noise keeps the matched strings short, so the
  // 4096 - 6 = 4090 free table entries are used up well before the 60,000 indices end.
  uint32_t r = 7;
  for (int i = 0; i < s.width * s.height; ++i) {
    r = r * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, so the index comes from the
    // higher ones.
    s.indices.push_back(static_cast<uint8_t>((r >> 16) % 4));
  }
  const std::vector<uint8_t> bytes = BuildGif(s);
  const auto image = Decode(bytes);
  ASSERT_NE(image, nullptr);
  for (size_t i = 0; i < s.indices.size(); ++i)
    ASSERT_EQ(image->bits[i], TableColor(s.indices[i])) << "pixel " << i;
  if (!HaveTool(CONVERT_TOOL)) return;
  // The outside decoder reads the same stream the same way.
  platform::test_support::TempFolder folder("gif");
  WriteBytes(folder / "deferred.gif", bytes);
  ExpectSamePixels(image.get(), Reference(folder, folder / "deferred.gif"));
}

TEST(GifDecoder, TransparencyTablesAndOddIndices) {
  GifSpec s;
  s.width = 4;
  s.height = 1;
  s.tableBits = 1;  // two colours; the codes allow four
  s.indices = {0, 1, 2, 3};
  auto image = Decode(BuildGif(s));
  ASSERT_NE(image, nullptr);
  // Indices beyond the table read as transparent black.
  EXPECT_EQ(FromImage(image.get()).bits,
            (std::vector<uint32_t>{TableColor(0), TableColor(1), 0u, 0u}));

  // The same four indices now meet a full table stored with the image, and the control block
  // clears its entry 1.
  s.tableBits = 2;
  s.transparent = 1;
  s.localTable = true;
  image = Decode(BuildGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(FromImage(image.get()).bits,
            (std::vector<uint32_t>{TableColor(0), 0u, TableColor(2), TableColor(3)}));
}

TEST(GifDecoder, DataEndingEarlyLeavesZeroPixels) {
  GifSpec s;
  s.width = 10;
  s.height = 10;
  // Indices 1 to 3 all have opaque colours, so a zero pixel in the cut image can only be one that
  // was not written.
  for (int i = 0; i < 100; ++i) s.indices.push_back(static_cast<uint8_t>(i % 3 + 1));
  std::vector<uint8_t> bytes = BuildGif(s);
  const auto whole = Decode(bytes);
  ASSERT_NE(whole, nullptr);
  // Cut inside the code stream: the first sub-block keeps only 6 of its bytes.
  const size_t dataStart = 13 + 12 + 10 + 1;
  // The offset adds 13 header bytes, 4 x 3 table bytes, 10 for the descriptor and 1 for the code
  // size: byte 36 is the count of the first sub-block.
  ASSERT_GT(bytes[dataStart], 6);
  // These 48 bits hold the clear and three codes of 3 bits, then eight codes of 4 bits, 44 bits in
  // all. The next code needs 5 bits and only 4 are left, so the data ends there.
  bytes[dataStart] = 6;
  bytes.resize(dataStart + 7);
  bytes.push_back(0);
  const auto cut = Decode(bytes);
  ASSERT_NE(cut, nullptr);
  int decoded = 0;
  while (decoded < 100 && cut->bits[decoded] != 0) ++decoded;
  EXPECT_GT(decoded, 0);
  EXPECT_LT(decoded, 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(cut->bits[i], i < decoded ? whole->bits[i] : 0u) << i;
}

TEST(GifDecoder, FilesWithoutAnImageAreRefused) {
  GifSpec s;
  s.indices = {1};
  const std::vector<uint8_t> good = BuildGif(s);
  // The unchanged file must decode, so that each refusal below comes from the one change made to
  // it.
  ASSERT_NE(Decode(good), nullptr);
  std::vector<uint8_t> badSignature = good;
  badSignature[3] = '9';
  // The trailer goes in right after the header and the table, where the decoder looks for the next
  // block.
  std::vector<uint8_t> trailerFirst(good.begin(), good.begin() + 13 + 12);
  trailerFirst.push_back(';');
  trailerFirst.insert(trailerFirst.end(), good.begin() + 13 + 12, good.end());
  std::vector<uint8_t> zeroWidth = good;
  // The comma is byte 25 and two positions of 2 bytes follow it, so the width is at 30 and 31 and
  // the height at 32 and 33.
  zeroWidth[13 + 12 + 5] = 0;
  zeroWidth[13 + 12 + 6] = 0;
  std::vector<uint8_t> huge = good;
  // 65535 x 65535 is 4,294,836,225 pixels, past the limit of 2^28.
  for (int i : {5, 6, 7, 8}) huge[13 + 12 + static_cast<size_t>(i)] = 0xFF;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"signature", badSignature},
      {"trailer before the image", trailerFirst},
      {"no image descriptor", std::vector<uint8_t>(good.begin(), good.begin() + 13 + 12)},
      {"zero width", zeroWidth},
      {"pixel count too large", huge},
      {"descriptor cut short", std::vector<uint8_t>(good.begin(), good.begin() + 13 + 12 + 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), nullptr);
  }
  EXPECT_EQ(std::unique_ptr<Image>(LoadGIFImage("no such file.gif")), nullptr);
}

TEST(GifDecoder, ControlBlocksAfterTheFirstImageChangeNothing) {
  GifSpec s;
  s.width = 3;
  s.indices = {0, 1, 2};
  std::vector<uint8_t> bytes = BuildGif(s);
  bytes.pop_back();  // the trailer
  // The late control block names index 1, which the middle pixel uses. Decode returns once the
  // rows are filled and does not read this far, so the pixel stays opaque.
  const std::vector<uint8_t> later = {0x21, 0xF9, 4, 1, 0, 0, 1, 0, ';'};
  bytes.insert(bytes.end(), later.begin(), later.end());
  const auto image = Decode(bytes);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bits[1], TableColor(1));
}

// Files built by the GIF library's own builder from a text description:
// local and global tables, a transparent index, interlaced heights 1 to 5
// and 9, and a second frame with its own control block; the first frame
// decodes to the outside converter's pixels.
TEST(GifDecoder, FilesOfTheGifBuilderDecodeToTheReference) {
  if (!HaveTool(GIFBUILD_TOOL) || !HaveTool(CONVERT_TOOL)) GTEST_SKIP() << "no GIF tools installed";
  platform::test_support::TempFolder folder("gifbuild");
  for (int height : {1, 2, 3, 4, 5, 9}) {
    for (bool local : {false, true}) {
      SCOPED_TRACE(std::to_string(height) + (local ? " local" : " global"));
      std::ostringstream text;
      text << "screen width 5\nscreen height " << height
           << "\nscreen colors 4\nscreen background 0\npixel aspect byte 0\n\n"
           << "screen map\n\trgb 255 000 000 is 0\n\trgb 000 255 000 is 1\n"
           << "\trgb 000 000 255 is 2\n\trgb 255 255 255 is 3\nend\n\n"
           << "graphics control\n\tdisposal mode 0\n\tuser input flag off\n\tdelay 0\n"
           << "\ttransparent index " << (height % 4) << "\nend\n\n"
           << "image # 1\nimage left 0\nimage top 0\nimage interlaced\n";
      if (local)
        text << "image map\n\trgb 010 020 030 is 0\n\trgb 040 050 060 is 1\n"
             << "\trgb 070 080 090 is 2\n\trgb 100 110 120 is 3\nend\n\n";
      text << "image bits 5 by " << height << "\n";
      for (int y = 0; y < height; ++y) {
        // Row 0 reads 03210 and row 1 reads 21032. Five neighbours always cover all four indices,
        // so the transparent one occurs in each row.
        for (int x = 0; x < 5; ++x) text << (x * 3 + y * 2 + y / 3) % 4;
        text << "\n";
      }
      text << "\ngraphics control\n\tdisposal mode 2\n\tuser input flag off\n\tdelay 10\n"
           << "\ttransparent index 0\nend\n\nimage # 2\nimage left 1\nimage top 0\n"
           << "image bits 2 by 1\n11\n";
      // The stream is a temporary, closed at the end of this statement, so the text is on disk
      // before the builder starts.
      std::ofstream(folder / "made.txt") << text.str();
      const std::string gif = folder / "made.gif";
      ASSERT_TRUE(RunTool(std::string(GIFBUILD_TOOL) + " " + Quote(folder / "made.txt") + " > " +
                          Quote(gif)));
      std::unique_ptr<Image> image(LoadGIFImage(gif));
      ExpectSamePixels(image.get(), Reference(folder, gif), true);
    }
  }
}

// A first code that names a table entry instead of a colour would make the
// entry its own prefix: the data ends there, the pixels stay zero.
TEST(GifDecoder, AFirstCodeThatIsNoColourEndsTheData) {
  // 4 x 1 pixels, four colours, codes of 3 bits: clear, 6, 0, 6, end.
  const std::vector<uint8_t> bytes = {
      'G', 'I', 'F', '8', '9', 'a', 4, 0, 1, 0, 0x81, 0, 0, 1, 2, 3, 4,    5,    6, 7,  8,
      9,   10,  11,  12,  ',', 0,   0, 0, 0, 4, 0,    1, 0, 0, 2, 2, 0x34, 0x5C, 0, ';'};
  // The code 6 equals nextFree_ right after the clear, so the range test lets it pass. It is the
  // colour test, 6 >= 4, that ends the data before a pixel is written.
  const auto image = Decode(bytes);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(FromImage(image.get()).bits, (std::vector<uint32_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace Quib::ImageLib
