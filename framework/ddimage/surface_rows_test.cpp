/*
 * Draws the same random rows with the baseline walks and with each wider form the processor can
 * run, and demands identical bytes. Each case takes one pixel layout and one colour, builds a
 * setup, a source row with its run lengths and a random background, then puts all three kinds of
 * walk through the same check.
 */
#include "framework/ddimage/surface_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "platform/random.h"

namespace Quib::SurfaceRows {
namespace {

using SpanKernels::Form;

// Three draws are shifted and mixed, so that even draws of 15 bits would reach all 32 bits.
uint32_t Random32() {
  return (static_cast<uint32_t>(platform::rand()) << 17) ^
         (static_cast<uint32_t>(platform::rand()) << 4) ^ static_cast<uint32_t>(platform::rand());
}

// Shift and width are read off each mask: 0x0F00 has 8 zero bits below it and 4 bits set.
BlitSetup SetupOf(const platform::PixelFormat& format, const Color& color) {
  const uint32_t masks[3] = {format.redMask, format.greenMask, format.blueMask};
  int shifts[3], bits[3];
  for (int c = 0; c < 3; ++c) {
    shifts[c] = std::countr_zero(masks[c]);
    bits[c] = std::popcount(masks[c]);
  }
  return BlitSetup(format, shifts, bits, color);
}

// Every wide form gives the baseline's pixels, byte for byte, for every
// destination layout and colour, on rows whose length is no whole number of
// vectors and whose runs mix skipped, copied and blended pixels.
TEST(SurfaceRowsTest, EveryFormMatchesTheBaseline) {
  const Table* base = ForKernelForm(Form::kScalar);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(&Best(), ForKernelForm(Form::kAvx2) != nullptr ? ForKernelForm(Form::kAvx2) : base);
  // The last layout has 4 bits a channel. Its green mask is neither of the two with a spread mask,
  // so it reaches the generic 16-bit walk.
  const platform::PixelFormat formats[] = {platform::kFormatRgb32, platform::kFormatBgr32,
                                           platform::kFormat565, platform::kFormat555,
                                           platform::PixelFormat{16, 0x0F00, 0x00F0, 0x000F}};
  const Color colors[] = {Color(255, 255, 255, 255), Color(128, 128, 128, 255),
                          Color(200, 100, 50, 255), Color(255, 255, 255, 100),
                          Color(30, 200, 90, 180), Color(0, 0, 0, 0)};
  // With 8 pixels to an AVX2 vector, 77 leaves a tail of 5.
  constexpr int kWidth = 77;
  int compared = 0;
  for (Form form : {Form::kSse2, Form::kAvx2, Form::kAvx512}) {
    const Table* rows = ForKernelForm(form);
    // SSE2 maps to the baseline table, and comparing that with itself would prove nothing.
    if (rows == nullptr || rows == base) continue;
    // Seeding again gives each form the same starting point in the random sequence.
    platform::srand(7);
    for (const platform::PixelFormat& format : formats) {
      for (const Color& color : colors) {
        SCOPED_TRACE(std::string(rows->name) + " " + std::to_string(format.bitCount) + " bits, " +
                     std::to_string(color.ToARGB()));
        const BlitSetup setup = SetupOf(format, color);
        std::vector<uint32_t> s(kWidth);
        std::vector<uint8_t> runs(kWidth);
        for (int i = 0; i < kWidth;) {
          // Runs of one alpha: transparent, opaque or partial.
          const int n = 1 + platform::rand() % 9;
          const uint32_t kind = static_cast<uint32_t>(platform::rand() % 3);
          for (int k = 0; k < n && i + k < kWidth; ++k) {
            // Partial pixels each draw their own alpha from 1 to 254, so 0 and 255 stay with the
            // other two kinds.
            const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + Random32() % 254;
            s[i + k] = (alpha << 24) | (Random32() & 0xFFFFFF);
            // Each entry counts the pixels left in its run, as 4, 3, 2, 1 for a run of 4. The
            // count isn't cut at the row's end, so the last run may name more pixels than remain.
            runs[i + k] = static_cast<uint8_t>(n - k);
          }
          i += n;
        }
        // Four bytes a pixel is twice what a 16-bit row needs; the unused half is compared as
        // well, so a write there by one form would show.
        std::vector<uint8_t> start(kWidth * 4);
        for (uint8_t& b : start) b = static_cast<uint8_t>(platform::rand());
        const auto check = [&](auto draw) {
          std::vector<uint8_t> expected = start, actual = start;
          draw(*base, expected.data());
          draw(*rows, actual.data());
          EXPECT_EQ(expected, actual);
          // A fully transparent colour may leave the row as it was.
          if (color.alpha != 0) {
            // Without this, two walks that both drew nothing would pass.
            EXPECT_NE(expected, start);
          }
          ++compared;
        };
        check([&](const Table& t, uint8_t* row) {
          t.runRowForward(setup, row, s.data(), runs.data(), kWidth);
        });
        for (bool multiply : {false, true}) {
          check([&](const Table& t, uint8_t* row) {
            t.addRowForward(setup, multiply, color, row, s.data(), runs.data(), kWidth);
          });
        }
        for (bool rgbOrder : {false, true}) {
          check([&](const Table& t, uint8_t* row) {
            t.directRow(setup, rgbOrder, row, s.data(), kWidth);
          });
        }
      }
    }
  }
  // A run that compared nothing is reported as skipped, not as passed.
  if (compared == 0) GTEST_SKIP() << "this processor runs only the baseline row walks";
}

}  // namespace
}  // namespace Quib::SurfaceRows
