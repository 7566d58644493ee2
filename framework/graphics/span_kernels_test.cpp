/*
 * Runs the tables of span kernels that ForForm hands out over random and hand-picked spans, and
 * holds the vector forms to the scalar form's output word for word. Most comparisons go through
 * Compare32, which builds guarded buffers, runs one kernel from both tables with equally seeded
 * parameter generators, and compares the whole buffers. Kernels with other signatures are wrapped
 * in lambdas or get loops of their own. A few tests check against independent arithmetic or
 * literal results instead, so that an error shared by the scalar and vector forms shows up too.
 */
#include "framework/graphics/span_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace Quib::SpanKernels {
namespace {

// Fills the words around a span. A form that writes outside its span changes a guard in its own
// copy only, and the comparison of whole buffers catches it.
constexpr uint32_t kGuard = 0xDEADBEEF;
// Eight whole vectors of 8 pixels and 3 over, so that lengths from 0 up meet each possible
// remainder after several vectors, for 4-pixel vectors as well.
constexpr size_t kMaxLength = 67;
// Offsets 0 to 7, counted in 32-bit words, reach each word position within a 32-byte vector.
constexpr size_t kMaxOffset = 7;

// Random pixels whose alphas cluster at 0, 1, 254 and 255 as well as in between.
uint32_t RandomPixel(std::mt19937& random) {
  // Both arrays draw from the generator whichever entries are picked later, so a pixel uses four
  // draws in any case. Listing 255 twice makes opaque pixels more frequent.
  const uint32_t alphas[] = {0, 1, 128, 254, 255, 255, static_cast<uint32_t>(random() & 0xFF)};
  const uint32_t colours[] = {0, 0xFFFFFF, 0x010101, 0xFF00FF, static_cast<uint32_t>(random())};
  // The mask keeps the top byte of a random colour out of the alpha picked separately.
  return (alphas[random() % 7] << 24) | (colours[random() % 5] & 0xFFFFFFu);
}

// The vector forms this machine runs.
std::vector<const Table*> VectorForms() {
  std::vector<const Table*> forms;
  // ForForm gives null for a form that is not to be had here, and such a form is left out rather
  // than failing the test. Callers may therefore use the pointers unchecked.
  for (Form f : {Form::kSse2, Form::kAvx2, Form::kAvx512})
    if (const Table* t = ForForm(f)) forms.push_back(t);
  return forms;
}

// Runs one kernel over the same random spans in the scalar form and in form,
// destination and source starting at any offset of a padded buffer, and
// compares every word, the guards beyond the span included.
using Kernel32 = std::function<void(const Table&, uint32_t* d, const uint32_t* s, size_t n,
                                    std::mt19937& params)>;

// The kernel must take its random parameters from the generator it is handed and nowhere else: it
// is called once per table, and the two calls are comparable only if they draw the same values in
// the same order.
void Compare32(const char* name, const Table& form, const Kernel32& kernel) {
  // A fixed seed repeats the same spans on each run, so a failure can be reproduced.
  std::mt19937 random(2024);
  const Table& scalar = *ForForm(Form::kScalar);
  int differences = 0;
  // Length 0 is included: a kernel must then leave the buffer as it was, since nothing but guards
  // is in it.
  for (size_t n = 0; n <= kMaxLength; ++n) {
    // Twelve rounds meet each pairing of round % 3 and round % 4 once, so opaque and mixed
    // destinations both occur with opaque, clear and mixed sources.
    for (int round = 0; round < 12; ++round) {
      const size_t dOffset = random() % (kMaxOffset + 1), sOffset = random() % (kMaxOffset + 1);
      // The buffer holds n + 16 words. At the largest offset, 7, the span ends at n + 7 and 9
      // guards follow, enough to take a stray 8-pixel store without leaving the allocation.
      std::vector<uint32_t> dest(n + 2 * kMaxOffset + 2, kGuard), source(dest.size(), kGuard);
      // Every third round the destination is opaque throughout, as most are;
      // some rounds have a wholly opaque or wholly clear source, as sprites
      // have in runs.
      const uint32_t opaque = round % 3 == 0 ? 0xFF000000u : 0u;
      const uint32_t sourceOr = round % 4 == 0 ? 0xFF000000u : 0u;
      // Only the alpha is cleared. The colour bits stay, so a kernel that lets the colour of a
      // clear pixel through is found out.
      const uint32_t sourceAnd = round % 4 == 1 ? 0x00FFFFFFu : 0xFFFFFFFFu;
      for (size_t i = 0; i < n; ++i) {
        dest[dOffset + i] = RandomPixel(random) | opaque;
        source[sOffset + i] = (RandomPixel(random) | sourceOr) & sourceAnd;
      }
      std::vector<uint32_t> expected = dest, actual = dest;
      // One seed for two generators: both calls of the kernel see the same tint, columns or steps.
      const unsigned seed = random();
      std::mt19937 p1(seed), p2(seed);
      kernel(scalar, expected.data() + dOffset, source.data() + sOffset, n, p1);
      kernel(form, actual.data() + dOffset, source.data() + sOffset, n, p2);
      // The count goes up only when the buffers differ, and only the first five differing spans
      // are described, so a broken kernel does not flood the log.
      if (expected != actual && ++differences <= 5) {
        for (size_t i = 0; i < dest.size(); ++i) {
          if (expected[i] != actual[i]) {
            // The index i counts from the start of the buffer, so the source word belonging to it
            // is at i - dOffset + sOffset. For a guard before the span this can wrap to a huge
            // unsigned value; the test against the size then prints 0 instead of reading out of
            // bounds.
            ADD_FAILURE() << name << " " << form.name << " n " << n << " at " << i - dOffset
                          << std::hex << ": d " << dest[i] << " s "
                          << (i - dOffset + sOffset < source.size() ? source[i - dOffset + sOffset]
                                                                    : 0)
                          << " scalar " << expected[i] << " " << form.name << " " << actual[i];
            // One word per span is enough to diagnose it; the rest of the span often differs for
            // the same reason.
            break;
          }
        }
      }
    }
  }
  // States the full number of differing spans, which may be more than the five described.
  EXPECT_EQ(differences, 0) << name << " " << form.name;
}

// A channel or factor value that often falls on the ends of the byte range, where rounding errors
// tend to show. Each call takes two draws.
uint32_t Byte(std::mt19937& r) {
  const uint32_t picks[] = {0, 1, 128, 254, 255, static_cast<uint32_t>(r() & 0xFF)};
  return picks[r() % 6];
}

// Runs a 16-bit kernel on the low halves of the n destination words.
template <typename Kernel>
void OnLowHalves(uint32_t* d, size_t n, Kernel kernel) {
  // Constructing from the 32-bit range drops the upper half of each word, which gives the 16-bit
  // kernel a random destination of n pixels.
  std::vector<uint16_t> narrow(d, d + n);
  kernel(narrow.data());
  // The results are widened with zeros, so Compare32 can compare them as ordinary words. The old
  // upper halves are lost, alike for both forms.
  for (size_t i = 0; i < n; ++i) d[i] = narrow[i];
}

TEST(SpanKernels, EveryVectorFormMatchesTheScalarFormBitForBit) {
  const std::vector<const Table*> forms = VectorForms();
  // Without this check the loop below would run no comparison on a machine with no vector form,
  // and the test would pass having tested nothing.
  ASSERT_FALSE(forms.empty());
  for (const Table* form : forms) {
    SCOPED_TRACE(form->name);
    Compare32("copy", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937&) {
                t.copy(d, s, n);
              });
    Compare32("fill", *form,
              [](const Table& t, uint32_t* d, const uint32_t*, size_t n, std::mt19937& r) {
                t.fill(d, static_cast<uint32_t>(r()), n);
              });
    Compare32("fillOver", *form,
              [](const Table& t, uint32_t* d, const uint32_t*, size_t n, std::mt19937& r) {
                // The alpha runs from 1 to 254, so fillOver is given translucent colours only,
                // never a clear or an opaque one.
                t.fillOver(d, ((1 + r() % 254) << 24) | (static_cast<uint32_t>(r()) & 0xFFFFFFu),
                           n);
              });
    Compare32("blendOpaque", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937&) {
                t.blendOpaque(d, s, n);
              });
    Compare32("blendOver", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937&) {
                t.blendOver(d, s, n);
              });
    Compare32("blendGrey", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
                // Drawn in a statement of its own because the order in which function arguments
                // are evaluated is not fixed. Two draws within the call could swap places from one
                // compiler to another and change the spans tested.
                const uint32_t k = Byte(r);
                t.blendGrey(d, s, n, k, Byte(r));
              });
    Compare32("blendTint", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
                // Separate declarators are evaluated in order, so the channels take their draws in
                // a fixed sequence; the one left in the expression below comes last.
                const uint32_t a = Byte(r), red = Byte(r), green = Byte(r);
                t.blendTint(d, s, n, (a << 24) | (red << 16) | (green << 8) | Byte(r));
              });
    Compare32("add", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937&) {
                t.add(d, s, n);
              });
    Compare32("addAlpha", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937&) {
                t.addAlpha(d, s, n);
              });
    Compare32("addTint", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
                const uint32_t red = Byte(r), green = Byte(r);
                t.addTint(d, s, n, (red << 16) | (green << 8) | Byte(r));
              });
    Compare32("addTintAlpha", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
                const uint32_t red = Byte(r), green = Byte(r);
                t.addTintAlpha(d, s, n, (red << 16) | (green << 8) | Byte(r));
              });
    Compare32("fetchNearest", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
                std::vector<int32_t> columns(n);
                // Columns lie in 0 to n - 1, in no order and with repeats, so each read stays
                // within the n source pixels.
                for (int32_t& c : columns) c = static_cast<int32_t>(r() % (n == 0 ? 1 : n));
                t.fetchNearest(d, s, columns.data(), n);
              });
    Compare32("blendOverNearest", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
                std::vector<int32_t> columns(n);
                for (int32_t& c : columns) c = static_cast<int32_t>(r() % (n == 0 ? 1 : n));
                // Half the time the columns ascend, still with repeats and uneven gaps.
                if (r() % 2 == 0) std::sort(columns.begin(), columns.end());
                if (r() % 2 == 0 && n > 0) {
                  // Columns as a stretch steps them (halved, magnified, the
                  // same size), clamped to the last, at times one out of step.
                  const double steps[] = {2.0, 0.5, 0.25, 1.0, 1.5, 0.75};
                  const double step = steps[r() % 6];
                  const double start = static_cast<double>(r() % 8);
                  // With n = 10, start 3 and step 2.0 the columns are 3, 5, 7, 9 and then 9 to the
                  // end, as the clamp holds them at n - 1. With step 0.25 they are 3 four times,
                  // then 4 four times, and so on.
                  for (size_t j = 0; j < n; ++j)
                    columns[j] =
                        std::min(static_cast<int32_t>(start + step * static_cast<double>(j)),
                                 static_cast<int32_t>(n - 1));
                  // A single column off the pattern covers spans that look regular at most places
                  // but not at all of them.
                  if (r() % 3 == 0) columns[r() % n] = static_cast<int32_t>(r() % n);
                }
                t.blendOverNearest(d, s, columns.data(), n);
              });
    Compare32("composeSums", *form,
              [](const Table& t, uint32_t* d, const uint32_t*, size_t n, std::mt19937& r) {
                // Sums as the stretch makes them: whole weights of 257 x 256 at
                // most, alpha sums at, just below and above the 0x10000 edge.
                std::vector<int32_t> sums(4 * n);
                for (size_t i = 0; i < sums.size(); ++i) {
                  const int32_t edges[] = {0, 0xFFFF, 0x10000, 0xFFFFFF,
                                           static_cast<int32_t>(r() % 0x1000000)};
                  // The four lanes of a pixel are drawn independently, so a colour sum may exceed
                  // the alpha sum beside it.
                  sums[i] = edges[r() % 5];
                }
                t.composeSums(d, sums.data(), n);
              });
    Compare32("fetchBilinear", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
                // The source span as a texture of a few rows; coordinates start and step
                // anywhere, partly outside it and across the 32-bit wrap.
                const int32_t width = 1 + static_cast<int32_t>(r() % 9);
                // The third member is the number of texels, not of rows. As n need not be a
                // multiple of width, the last row may be incomplete, and with n = 0 the texture is
                // empty.
                const Texture texture{s, width, static_cast<int32_t>(n)};
                // Coordinates are 16.16 fixed point. The first start lies between -2.0 and 10.0;
                // the last is 0x1000 units short of the signed limit, so a step of 0x400 crosses
                // the wrap at the fourth step.
                const int32_t starts[] = {static_cast<int32_t>(r() % (12 << 16)) - (2 << 16),
                                          static_cast<int32_t>(r()), 0x7FFFF000};
                int32_t u = starts[r() % 3], v = starts[r() % 3];
                // Steps of -1.5 up to just under 1.5 texels across, and half a texel at most down
                // or up.
                int32_t du = static_cast<int32_t>(r() % 0x30000) - 0x18000;
                int32_t dv = static_cast<int32_t>(r() % 0x10000) - 0x8000;
                if (r() % 2 == 0) {
                  // Magnified, mostly along a row near the texture's start, so
                  // that whole vectors of blocks lie within a few texels.
                  u = static_cast<int32_t>(r() % (4 << 16));
                  v = static_cast<int32_t>(r() % (2 << 16));
                  du = static_cast<int32_t>(r() % 0x10000);
                  dv = r() % 2 == 0 ? 0 : static_cast<int32_t>(r() % 0x400);
                }
                t.fetchBilinear(d, texture, u, v, du, dv, n);
              });
    Compare32(
        "fetchNearestUV", *form,
        [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
          // Half the spans stay inside the texture (often along one row), the
          // others start or step anywhere, across the 32-bit wrap as well.
          const int32_t width = 1 + static_cast<int32_t>(r() % 9);
          const Texture texture{s, width, static_cast<int32_t>(n)};
          // Only complete rows count. The result is 0 when n is less than width, and the branch
          // below must not be taken then, as it divides by rows.
          const int32_t rows = static_cast<int32_t>(n) / width;
          int32_t u, v, du, dv;
          if (r() % 2 == 0 && rows > 0) {
            u = static_cast<int32_t>(r() % (static_cast<uint32_t>(width) << 16));
            v = static_cast<int32_t>(r() % (static_cast<uint32_t>(rows) << 16));
            // Dividing by n + 1 leaves room for the start. With width 4 and n = 15 the step is at
            // most 0x4000, so 14 steps cover 3.5 texels, and a start in the first eighth of the
            // row, below 0.5, ends before 4.0.
            const int64_t span = static_cast<int64_t>(n) + 1;
            du = static_cast<int32_t>((static_cast<int64_t>(width) << 16) / span) -
                 static_cast<int32_t>(r() % 0x100);
            du = r() % 2 == 0 ? du : -du;
            // A span running left starts at the mirrored place, within the last eighth of the row,
            // so that it has the same room as one running right.
            u = du < 0 ? (width << 16) - 1 - u / 8 : u / 8;
            dv = r() % 2 == 0 ? 0 : static_cast<int32_t>((static_cast<int64_t>(rows) << 16) / span);
            // A span that also moves down begins in row 0; one that stays in its row may be in any
            // complete row.
            v = dv != 0 ? static_cast<int32_t>(r() % 0x10000) : v;
          } else {
            // The start at -0x8000 is half a texel before 0, so small positive steps cross from
            // negative to valid coordinates within the span.
            const int32_t starts[] = {static_cast<int32_t>(r() % (12 << 16)) - (2 << 16),
                                      static_cast<int32_t>(r()), 0x7FFFF000, -0x8000};
            u = starts[r() % 4];
            v = starts[r() % 4];
            du = static_cast<int32_t>(r() % 0x30000) - 0x18000;
            dv = r() % 3 == 0 ? 0 : static_cast<int32_t>(r() % 0x10000) - 0x8000;
          }
          t.fetchNearestUV(d, texture, u, v, du, dv, r() % 2 == 0 ? 0u : 0xFF000000u, n);
        });
    // The number is cast to Table::Factors below, so a value added to that enumeration is tested
    // only once this bound is raised.
    for (int factors = 0; factors < 3; ++factors) {
      Compare32(
          "modulateTexels", *form,
          [factors](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
            // Interpolants inside the channel range, and anywhere (a sliver's
            // steps wrap and go below zero).
            Table::Modulation m{
                static_cast<Table::Factors>(factors), r() % 2 == 0, r() % 2 == 0, {}, {}, {}};
            // Tame starts lie from 0 to just under 256.0 and tame steps from -1.0 to just under
            // 1.0, in 16.16; wild ones take any 32 bits. The braces above evaluate their draws
            // from left to right, so the two flags come in a fixed order.
            const bool wild = r() % 3 == 0;
            for (int k = 0; k < 4; ++k) {
              m.c[k] = Byte(r);
              m.start[k] = wild ? static_cast<int32_t>(r()) : static_cast<int32_t>(r() % 0x1000000);
              m.step[k] =
                  wild ? static_cast<int32_t>(r()) : static_cast<int32_t>(r() % 0x20000) - 0x10000;
            }
            // In place, as the fill routines call it, or into d.
            if (r() % 2 == 0) {
              t.modulateTexels(d, s, n, m);
            } else {
              // The texels are copied over the destination first, so the call in place works on
              // the same input as the other branch.
              std::copy(s, s + n, d);
              t.modulateTexels(d, d, n, m);
            }
          });
    }
    // Vertex colours: alphas that start at and step across 8.0 and 240.0,
    // channels in range, and interpolants anywhere (a sliver's wrap).
    const auto interpolants = [](std::mt19937& r, int32_t* start, int32_t* step) {
      // A wild set may overflow as it is stepped, so a vector form has to wrap just as the scalar
      // one does, even where it advances several pixels at once.
      const bool wild = r() % 4 == 0;
      const int32_t alphaStarts[] = {0x80000,  0x80001,  0xF00000,
                                     0xF00001, -0x10000, static_cast<int32_t>(r() % 0x1000000)};
      for (int k = 0; k < 4; ++k) {
        start[k] = wild ? static_cast<int32_t>(r()) : static_cast<int32_t>(r() % 0x1000000);
        step[k] = wild ? static_cast<int32_t>(r()) : static_cast<int32_t>(r() % 0x40000) - 0x20000;
      }
      // Tame sets always get an alpha from the edge list. Wild ones get it half the time, which
      // leaves some sets with a wild alpha as well.
      if (!wild || r() % 2 == 0) {
        start[0] = alphaStarts[r() % 6];
        step[0] = static_cast<int32_t>(r() % 0x40000) - 0x20000;
      }
      // A step of -1, 0 or 1 unit lingers at a threshold: from 0x80001 with step -1 the first
      // three alphas are 0x80001, 0x80000 and 0x7FFFF, one on each side and one on 8.0 itself.
      if (r() % 3 == 0) step[0] = static_cast<int32_t>(r() % 3) - 1;
    };
    using Shade32 = void (*Table::*)(uint32_t*, size_t, const int32_t*, const int32_t*);
    using Shade16 = void (*Table::*)(uint16_t*, size_t, const int32_t*, const int32_t*);
    // These are pointers to members of Table that are themselves function pointers, so one entry
    // picks the same kernel out of the scalar table and the vector table.
    const std::pair<const char*, Shade32> shades32[] = {{"shade888", &Table::shade888},
                                                        {"shade8888", &Table::shade8888}};
    const std::pair<const char*, Shade16> shades16[] = {{"shade565", &Table::shade565},
                                                        {"shade555", &Table::shade555}};
    // Lambdas capture a copy: clang 14 cannot capture a structured binding.
    for (const auto& [name, entry] : shades32) {
      const Shade32 shade = entry;
      Compare32(
          name, *form,
          [&, shade](const Table& t, uint32_t* d, const uint32_t*, size_t n, std::mt19937& r) {
            int32_t start[4], step[4];
            interpolants(r, start, step);
            (t.*shade)(d, n, start, step);
          });
    }
    for (const auto& [name, entry] : shades16) {
      const Shade16 shade = entry;
      Compare32(
          name, *form,
          [&, shade](const Table& t, uint32_t* d, const uint32_t*, size_t n, std::mt19937& r) {
            int32_t start[4], step[4];
            interpolants(r, start, step);
            // Only the destination is narrowed; start and step are used as drawn.
            OnLowHalves(d, n, [&](uint16_t* narrow) { (t.*shade)(narrow, n, start, step); });
          });
    }
    // The texel mixes by the sample's alpha and by the weighted texel's code.
    using Mix32 = void (*Table::*)(uint32_t*, const uint32_t*, size_t, bool);
    using Mix16 = void (*Table::*)(uint16_t*, const uint32_t*, size_t, bool);
    const std::pair<const char*, Mix32> mixes32[] = {{"mixTexels888", &Table::mixTexels888},
                                                     {"mixTexels8888", &Table::mixTexels8888},
                                                     {"mixWeighted888", &Table::mixWeighted888},
                                                     {"mixWeighted8888", &Table::mixWeighted8888}};
    const std::pair<const char*, Mix16> mixes16[] = {{"mixTexels565", &Table::mixTexels565},
                                                     {"mixTexels555", &Table::mixTexels555},
                                                     {"mixWeighted565", &Table::mixWeighted565},
                                                     {"mixWeighted555", &Table::mixWeighted555}};
    Compare32("modulate", *form,
              [](const Table& t, uint32_t* d, const uint32_t* s, size_t n, std::mt19937& r) {
                const uint32_t a = Byte(r), red = Byte(r), green = Byte(r);
                t.modulate(d, s, n, (a << 24) | (red << 16) | (green << 8) | Byte(r));
              });
    Compare32("modulate in place", *form,
              [](const Table& t, uint32_t* d, const uint32_t*, size_t n, std::mt19937& r) {
                // The destination is its own source here, so a form must have read a pixel before
                // it overwrites it. The colour is any 32 bits, not only edge values.
                t.modulate(d, d, n, static_cast<uint32_t>(r()));
              });
    for (bool keepAlpha : {false, true})
      Compare32("modulatePixels", *form,
                [keepAlpha](const Table& t, uint32_t* d, const uint32_t* s, size_t n,
                            std::mt19937&) { t.modulatePixels(d, s, n, keepAlpha); });
    for (bool premultiplied : {false, true}) {
      for (const auto& [name, entry] : mixes32) {
        const Mix32 mix = entry;
        Compare32(name, *form,
                  [premultiplied, mix](const Table& t, uint32_t* d, const uint32_t* s, size_t n,
                                       std::mt19937&) { (t.*mix)(d, s, n, premultiplied); });
      }
      for (const auto& [name, entry] : mixes16) {
        const Mix16 mix = entry;
        Compare32(name, *form,
                  [premultiplied, mix](const Table& t, uint32_t* d, const uint32_t* s, size_t n,
                                       std::mt19937&) {
                    // The texels stay 32 bits wide while the destination is narrowed to 16, as the
                    // Mix16 signature asks.
                    OnLowHalves(d, n,
                                [&](uint16_t* narrow) { (t.*mix)(narrow, s, n, premultiplied); });
                  });
      }
    }
  }
}

TEST(SpanKernels, RotatedSamplesMatchTheScalarForm) {
  // A 150 x 150 source; spans start near its middle and step at most one pixel
  // each way per pixel, so that every 2 x 2 block stays inside.
  std::mt19937 random(11);
  constexpr int kSide = 150;
  std::vector<uint32_t> source(kSide * kSide);
  for (uint32_t& p : source) p = RandomPixel(random);
  const Table& scalar = *ForForm(Form::kScalar);
  for (const Table* form : VectorForms()) {
    for (size_t n = 0; n <= kMaxLength; ++n) {
      for (int round = 0; round < 8; ++round) {
        // Positions start between 70.0 and 71.0. The last pixel of the longest span is 66 steps
        // on, so it lies between 4.0 and 137.0 and its block reaches 138 at most, inside the 150.
        // A longer kMaxLength or larger steps would need a larger source, which has no guards
        // round it.
        const int32_t x = (70 << 16) + static_cast<int32_t>(random() & 0xFFFF);
        const int32_t y = (70 << 16) + static_cast<int32_t>(random() & 0xFFFF);
        // The remainder by 0x20001 lets both ends occur: exactly -1.0 and exactly 1.0.
        const int32_t dx = static_cast<int32_t>(random() % 0x20001) - 0x10000;
        const int32_t dy = static_cast<int32_t>(random() % 0x20001) - 0x10000;
        // Even rounds use 256, which no byte value reaches; odd rounds take a factor from 0 to
        // 255.
        const uint32_t tintAlpha = round % 2 == 0 ? 256 : Byte(random);
        // The buffers begin as guards throughout, so a pixel that the vector form leaves out keeps
        // the guard and shows up. The extra word catches a write past the end.
        std::vector<uint32_t> expected(n + 1, kGuard), actual(n + 1, kGuard);
        scalar.sampleRotated(expected.data(), source.data(), kSide, x, y, dx, dy, tintAlpha, n);
        form->sampleRotated(actual.data(), source.data(), kSide, x, y, dx, dy, tintAlpha, n);
        ASSERT_EQ(expected, actual) << form->name << " n " << n << " round " << round;
      }
    }
  }
}

TEST(SpanKernels, PackingAndUnpackingMatchTheScalarForm) {
  std::mt19937 random(7);
  const Table& scalar = *ForForm(Form::kScalar);
  for (const Table* form : VectorForms()) {
    for (size_t n = 0; n <= kMaxLength; ++n) {
      // Destination and source move in opposite directions: offset 0 pairs with 7, and 3 with 4.
      // The two offsets always differ by an odd number, so they are never equal, while each still
      // takes all eight values.
      for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
        std::vector<uint32_t> wide(n + kMaxOffset + 2);
        std::vector<uint16_t> narrow(wide.size());
        // Any 32 bits, the top byte included, so the packers are also compared on input whose
        // alpha is not 255.
        for (uint32_t& w : wide) w = static_cast<uint32_t>(random());
        for (uint16_t& p : narrow) p = static_cast<uint16_t>(random());
        using Pack = void (*)(uint16_t*, const uint32_t*, size_t);
        using Unpack = void (*)(uint32_t*, const uint16_t*, size_t);
        const std::pair<Pack, Pack> packs[] = {{scalar.pack565, form->pack565},
                                               {scalar.pack555, form->pack555}};
        for (const auto& [reference, vector] : packs) {
          // The whole buffer is copied and compared, so random elements on either side of the span
          // serve as guards.
          std::vector<uint16_t> expected = narrow, actual = narrow;
          reference(expected.data() + offset, wide.data() + kMaxOffset - offset, n);
          vector(actual.data() + offset, wide.data() + kMaxOffset - offset, n);
          ASSERT_EQ(expected, actual) << form->name << " pack, n " << n;
        }
        const std::pair<Unpack, Unpack> unpacks[] = {{scalar.unpack565, form->unpack565},
                                                     {scalar.unpack555, form->unpack555}};
        for (const auto& [reference, vector] : unpacks) {
          std::vector<uint32_t> expected = wide, actual = wide;
          reference(expected.data() + offset, narrow.data() + kMaxOffset - offset, n);
          vector(actual.data() + offset, narrow.data() + kMaxOffset - offset, n);
          ASSERT_EQ(expected, actual) << form->name << " unpack, n " << n;
        }
      }
    }
  }
}

// The 0x8888 texel mix divides each channel by m = 256 - ((256 - a) * (256 - dA)
// >> 8): every pair of texel alpha a and pixel alpha dA, with channels at
// their extremes and in between, so that every divisor meets the largest
// numerators.
TEST(SpanKernels, TexelMix8888MatchesTheScalarFormForEveryAlphaPair) {
  std::mt19937 random(5);
  const Table& scalar = *ForForm(Form::kScalar);
  // Matched by index with kTexel: white on white, white on black, and one pair whose channels run
  // in opposite directions.
  constexpr uint32_t kDest[] = {0xFFFFFF, 0x000000, 0x80FF01};
  constexpr uint32_t kTexel[] = {0xFFFFFF, 0xFFFFFF, 0x01FF80};
  for (const Table* form : VectorForms()) {
    for (bool premultiplied : {false, true}) {
      // One span per dA holds every texel alpha, four pixels for each. With dA = 128 and a = 64, m
      // is 256 - (192 * 128 >> 8) = 160; with dA = 255 it is 256 for every a from 1 up.
      for (uint32_t dA = 0; dA < 256; ++dA) {
        std::vector<uint32_t> dest, texels;
        for (uint32_t a = 0; a < 256; ++a) {
          for (size_t k = 0; k < std::size(kDest); ++k) {
            dest.push_back(dA << 24 | kDest[k]);
            texels.push_back(a << 24 | kTexel[k]);
          }
          // The fourth pixel of each alpha pair has random colours, to reach remainders that the
          // fixed colours miss.
          dest.push_back(dA << 24 | (static_cast<uint32_t>(random()) & 0xFFFFFFu));
          texels.push_back(a << 24 | (static_cast<uint32_t>(random()) & 0xFFFFFFu));
        }
        std::vector<uint32_t> expected = dest, actual = dest;
        scalar.mixTexels8888(expected.data(), texels.data(), texels.size(), premultiplied);
        form->mixTexels8888(actual.data(), texels.data(), texels.size(), premultiplied);
        ASSERT_EQ(expected, actual)
            << form->name << " dA " << dA << " premultiplied " << premultiplied;
      }
    }
  }
}

// The vector forms of that mix take x / m as q = x * r >> k with r = floor(2^k / m)
// from a single-precision quotient, raised by one where the remainder
// x - q * m (taken in 16 bits) reaches m: below 2^17 (premultiplied sources)
// as (x >> 1) * r >> 18 with k = 19, below 2^16 (sources weighted by their
// alpha) with k = 16. Exact for every m of a mixed pixel (9..256).
TEST(SpanKernels, TexelMix8888QuotientsByReciprocalAreExact) {
  // The numerators tested run from 0 to one below the first member. The last tells whether x is
  // halved before the multiplication, with the shift reduced by one to match.
  struct Case {
    uint32_t numerators;
    uint32_t k;
    bool halved;
  };
  for (const Case c : {Case{1u << 17, 19, true}, Case{1u << 16, 16, false}}) {
    int wrong = 0;
    for (uint32_t m = 9; m <= 256; ++m) {
      const float power = static_cast<float>(1u << c.k);
      const uint32_t r = static_cast<uint32_t>(power / static_cast<float>(m));
      // The single-precision division rounds to nearest, which could lift a quotient just under a
      // whole number up to it and make r one too large. This confirms for each m that truncation
      // gives the same as integer division.
      ASSERT_EQ(r, (1u << c.k) / m) << "m " << m;
      for (uint32_t x = 0; x < c.numerators; ++x) {
        // Halving keeps the product within 32 bits. For m = 9 and k = 19, r is 58254, and 65535 *
        // 58254 is 3817675890, below 2^32; the full x of 131071 would overflow. In the other case
        // x is below 2^16 and r is 7281 at most.
        uint32_t q = c.halved ? ((x >> 1) * r) >> (c.k - 1) : (x * r) >> c.k;
        // The difference is reduced to 16 bits and read as signed, as in a 16-bit lane. That loses
        // nothing while q is right or one too small, as the rest is then below 2 * m, at most 512.
        const auto rest = static_cast<int16_t>(static_cast<uint16_t>(x - q * m));
        // Since r is rounded down, q can come out too small. For k = 16 and m = 10, r is 6553; x =
        // 10 gives 65530 >> 16 = 0 with a rest of 10, and the correction makes it 1.
        if (rest >= static_cast<int32_t>(m)) ++q;
        if (q != x / m && ++wrong <= 5)
          ADD_FAILURE() << "k " << c.k << " x " << x << " m " << m << " q " << q;
      }
    }
    EXPECT_EQ(wrong, 0) << "k " << c.k;
  }
}

// Long spans whose destination is opaque in some runs of pixels and
// translucent in others, as a picture drawn over a half transparent layer is:
// vector by vector the 0x8888 mixes take their form for opaque pixels or the
// general one.
TEST(SpanKernels, TexelMix8888OverOpaqueAndTranslucentRunsMatchesTheScalarForm) {
  std::mt19937 random(11);
  const Table& scalar = *ForForm(Form::kScalar);
  using Mix32 = void (*Table::*)(uint32_t*, const uint32_t*, size_t, bool);
  const std::pair<const char*, Mix32> mixes[] = {{"mixTexels8888", &Table::mixTexels8888},
                                                 {"mixWeighted8888", &Table::mixWeighted8888}};
  for (const Table* form : VectorForms()) {
    for (const auto& [name, mix] : mixes) {
      for (bool premultiplied : {false, true}) {
        // 512, 520 and 2048 are whole numbers of 8-pixel vectors; 511 leaves 7 pixels over and
        // 1029 leaves 5.
        for (size_t n : {size_t{511}, size_t{512}, size_t{520}, size_t{1029}, size_t{2048}}) {
          std::vector<uint32_t> dest(n), texels(n);
          // Runs of 1 to 24 pixels, each opaque or not.
          uint32_t runAlpha = 255;
          // Zero makes the first pixel draw a run at once, so the initial runAlpha is never
          // stored.
          size_t runLeft = 0;
          for (size_t i = 0; i < n; ++i) {
            if (runLeft == 0) {
              runLeft = 1 + random() % 24;
              // Runs of 15 pixels or more contain a complete 8-pixel vector wherever they begin;
              // shorter ones often put opaque and translucent pixels into the same vector.
              runAlpha = random() % 2 ? 255 : static_cast<uint32_t>(random() & 0xFF);
            }
            --runLeft;
            dest[i] = runAlpha << 24 | (static_cast<uint32_t>(random()) & 0xFFFFFFu);
            texels[i] = static_cast<uint32_t>(random());
          }
          std::vector<uint32_t> expected = dest, actual = dest;
          (scalar.*mix)(expected.data(), texels.data(), n, premultiplied);
          (form->*mix)(actual.data(), texels.data(), n, premultiplied);
          ASSERT_EQ(expected, actual)
              << name << " " << form->name << " n " << n << " premultiplied " << premultiplied;
        }
      }
    }
  }
}

// Checks against a formula written out here rather than against the scalar form, which is itself
// among the forms tested.
TEST(SpanKernels, ModulateRoundsEachChannelOfTheProduct) {
  std::vector<const Table*> forms = VectorForms();
  forms.push_back(ForForm(Form::kScalar));
  // Gives a * b / 255 rounded to nearest for each channel: doubling the product and adding 255
  // before dividing by 510 adds one half. For 127 * 3 = 381 it is 1017 / 510 = 1, and for 128 * 3
  // = 384 it is 1023 / 510 = 2.
  const auto rounded = [](uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8)
      out |= ((((a >> k) & 255) * ((b >> k) & 255) * 2 + 255) / 510) << k;
    return out;
  };
  for (const Table* form : forms) {
    SCOPED_TRACE(form->name);
    std::mt19937 random(7);
    // Lengths up to 19 cover two 8-pixel vectors with up to 3 pixels over.
    for (size_t n = 0; n < 20; ++n) {
      std::vector<uint32_t> in(n), out(n), d(n);
      for (uint32_t& p : in) p = static_cast<uint32_t>(random());
      for (uint32_t& p : d) p = static_cast<uint32_t>(random());
      const uint32_t c = static_cast<uint32_t>(random());
      form->modulate(out.data(), in.data(), n, c);
      std::vector<uint32_t> all = d, kept = d;
      form->modulatePixels(all.data(), in.data(), n, false);
      form->modulatePixels(kept.data(), in.data(), n, true);
      for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(out[i], rounded(in[i], c)) << n << " " << i;
        EXPECT_EQ(all[i], rounded(d[i], in[i])) << n << " " << i;
        // With the flag set the colours must match the other call's result, already checked
        // against the formula, while the alpha stays that of the destination.
        EXPECT_EQ(kept[i], (d[i] & 0xFF000000u) | (all[i] & 0xFFFFFFu)) << n << " " << i;
      }
    }
    // White leaves pixels alone, in place too.
    std::vector<uint32_t> same = {0x80FF4010, 0x12345678};
    // Multiplying by 255 gives (510 * a + 255) / 510, which truncates to a, so no channel may
    // change.
    form->modulate(same.data(), same.data(), 2, 0xFFFFFFFF);
    EXPECT_EQ(same, (std::vector<uint32_t>{0x80FF4010, 0x12345678}));
  }
}

TEST(SpanKernels, WorkedValues) {
  const Table& k = Best();
  // The over blend's carry: 0x80FFFFFF over 0xFF010101.
  uint32_t d = 0xFF010101, s = 0x80FFFFFF;
  // The three channels have equal inputs, yet blue comes out one lower than red and green. That
  // asymmetry is part of the exact result and must survive any rewrite of the blend.
  k.blendOver(&d, &s, 1);
  EXPECT_EQ(d, 0xFF80807Fu);
  // Over an opaque destination blendOpaque has to give the same word as blendOver.
  d = 0xFF010101;
  k.blendOpaque(&d, &s, 1);
  EXPECT_EQ(d, 0xFF80807Fu);
  // 5-6-5 keeps the top bits and unpacks by repeating them.
  uint16_t packed = 0;
  s = 0xFFFF8040;
  // Red 0xFF becomes 31, green 0x80 becomes 32 and blue 0x40 becomes 8: 0xF800 + 0x400 + 8 =
  // 0xFC08.
  k.pack565(&packed, &s, 1);
  EXPECT_EQ(packed, 0xFC08);
  // Green 32 widens to 32 << 2 | 32 >> 4 = 0x82 and blue 8 to 8 << 3 | 8 >> 2 = 0x42; the alpha is
  // set to 0xFF.
  k.unpack565(&d, &packed, 1);
  EXPECT_EQ(d, 0xFFFF8242u);
  k.pack555(&packed, &s, 1);
  EXPECT_EQ(packed, 0x7E08);
  // With only five bits, green is 16 and widens to 16 << 3 | 16 >> 2 = 0x84, where the six-bit
  // format gave 0x82.
  k.unpack555(&d, &packed, 1);
  EXPECT_EQ(d, 0xFFFF8442u);
  // Additive saturates and keeps the destination's alpha.
  d = 0x40F08010;
  s = 0x00204080;
  // Red 0xF0 + 0x20 passes 255 and stops at 0xFF; green and blue add up to 0xC0 and 0x90. The
  // source's alpha of 0 does not hold its colours back.
  k.add(&d, &s, 1);
  EXPECT_EQ(d, 0x40FFC090u);
}

// Every form (scalar last), each fetch taken once alone and once at the same
// place across a span long enough for the vector loops.
template <typename Fetch>
void ExpectFetchInEveryForm(const Fetch& fetch, uint32_t expected, const char* what) {
  std::vector<const Table*> forms = VectorForms();
  forms.push_back(ForForm(Form::kScalar));
  for (const Table* form : forms) {
    // 19 pixels are two 8-pixel vectors and 3 over, so both the vector loop and the remainder must
    // give the value. The fetch has to pass steps of 0, or the pixels would not all be alike.
    for (size_t n : {size_t{1}, size_t{19}}) {
      std::vector<uint32_t> out(n, kGuard);
      fetch(*form, out.data(), n);
      EXPECT_EQ(out, std::vector<uint32_t>(n, expected)) << what << ", " << form->name << ", " << n;
    }
  }
}

TEST(SpanKernels, NearestFetchReadsByLinearIndexOnly) {
  std::vector<uint32_t> texels(64);
  // Each texel carries its own index in the low bits, so a wrong result tells which texel was
  // read.
  for (int i = 0; i < 64; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i);
  std::vector<uint32_t> big(256 * 256, 0xFF000000u);
  // Only the last texel, index 65535, differs, so the case that expects it cannot pass by reading
  // another one.
  big.back() = 0xFF123456u;
  // The whole parts of u and v act as unsigned 16-bit numbers, and the index is row * width +
  // column, checked against the size alone. In the first case column 2 of row 1 gives 8 + 2 = 10;
  // u = -1 gives column 65535, past 64 texels but the last of 65536.
  const struct {
    const char* what;
    Texture texture;
    int32_t u, v;
    uint32_t expected;
  } cases[] = {
      {"inside", {texels.data(), 8, 64}, 0x2FFFF, 0x10000, 0xFF00000Au},
      {"u past the row reads the next", {texels.data(), 8, 64}, 8 << 16, 0, 0xFF000008u},
      {"column 65535 is past the size", {texels.data(), 8, 64}, -1, 0, 0},
      {"row 8 is past the size", {texels.data(), 8, 64}, 0, 8 << 16, 0},
      {"row 65535 is past the size", {texels.data(), 8, 64}, 0, -1, 0},
      {"u = -1 in row 0 of a 256-wide texture is index 65535", {big.data(), 256, 256 * 256}, -1, 0,
       0xFF123456u},
  };
  for (const auto& c : cases) {
    ExpectFetchInEveryForm(
        [&](const Table& k, uint32_t* out, size_t n) {
          k.fetchNearestUV(out, c.texture, c.u, c.v, 0, 0, 0, n);
        },
        c.expected, c.what);
  }
}

TEST(SpanKernels, BilinearFetchWorkedValues) {
  const uint32_t white = 0xFFFFFFFF;
  // The clear texel is white in its colour bits and the clear one below is red, so colour leaking
  // from a texel of alpha 0 would change the expected values.
  const std::vector<uint32_t> whiteClear = {white, 0x00FFFFFF};
  const std::vector<uint32_t> blueRed = {0xFF0000FF, 0x00FF0000};
  const std::vector<uint32_t> allWhite(16, white);
  // 2 x 3: only the first texel of row 1 is opaque, then the last one too.
  std::vector<uint32_t> rows = {0, 0, white, 0, 0, 0};
  // Stored one after the other, index 2 is both column 2 of row 0 and column 0 of row 1, and index
  // 3 is both column 1 of row 1 and column -1 of row 2. The last three cases rely on this.
  std::vector<uint32_t> rowsBoth = {0, 0, white, white, 0, 0};
  // Texel centres lie at halves, so u = 0x10000 is midway between columns 0 and 1, and v = 0x8000
  // is the centre of row 0. Full white comes out as 0xFEFDFDFD even at a centre, and the
  // half-covered cases as 0x7F7E7E7E; these exact values, not 0xFF and 0x80, are the rule.
  const struct {
    const char* what;
    const std::vector<uint32_t>* texels;
    int width;
    int32_t u, v;
    uint32_t expected;
  } cases[] = {
      {"half way to a clear texel", &whiteClear, 2, 0x10000, 0x8000, 0x7F7E7E7E},
      {"clear red never bleeds", &blueRed, 2, 0x10000, 0x8000, 0x7F00007E},
      {"texel centre", &allWhite, 4, 0x18000, 0x18000, 0xFEFDFDFD},
      {"one unit right of the centre", &allWhite, 4, 0x18001, 0x18000, 0xFEFDFDFD},
      {"top edge fades", &allWhite, 4, 0x18000, 0, 0x7F7E7E7E},
      {"far above the texture", &allWhite, 4, 0x18000, -0x8001, 0},
      {"right of row 0's end: the first texel of row 1", &rows, 2, 0x20000, 0x8000, 0x7F7E7E7E},
      {"left of row 2's start: the last texel of row 1", &rows, 2, 0, 0x28000, 0},
      {"left of row 2's start, that texel opaque", &rowsBoth, 2, 0, 0x28000, 0x7F7E7E7E},
  };
  for (const auto& c : cases) {
    const Texture texture{c.texels->data(), c.width, static_cast<int32_t>(c.texels->size())};
    ExpectFetchInEveryForm(
        [&](const Table& k, uint32_t* out, size_t n) {
          k.fetchBilinear(out, texture, c.u, c.v, 0, 0, n);
        },
        c.expected, c.what);
  }
}

TEST(SpanKernels, StretchPassesMatchTheScalarForm) {
  // Rows start anywhere in their buffers; weights take any 16-bit value, so
  // that the sums wrap as well as stay in range.
  std::mt19937 random(36);
  const Table& scalar = *ForForm(Form::kScalar);
  const auto any16 = [&random] {
    const uint16_t picks[] = {0, 1, 255, 256, 257, 0xFFFF, static_cast<uint16_t>(random())};
    return picks[random() % 7];
  };
  for (const Table* form : VectorForms()) {
    for (size_t n = 0; n <= kMaxLength; ++n) {
      for (int round = 0; round < 8; ++round) {
        // From 0 to 10 rows; with none, the form must still leave the same output as the scalar
        // one.
        const size_t count = random() % 11;
        // Rows are n + 7 pixels apart and start up to 7 in, so each ends within its own stretch.
        // The extra row keeps the buffer from being empty when count is 0.
        std::vector<uint32_t> pixels((n + kMaxOffset) * (count + 1));
        for (uint32_t& p : pixels) p = RandomPixel(random);
        std::vector<const uint32_t*> rows(count);
        std::vector<uint16_t> weights(count);
        for (size_t r = 0; r < count; ++r) {
          rows[r] = pixels.data() + r * (n + kMaxOffset) + random() % (kMaxOffset + 1);
          // Even rounds use weights of 0 to 256, odd rounds any 16-bit value.
          weights[r] = round % 2 == 0 ? static_cast<uint16_t>(random() % 257) : any16();
          if (round % 4 == 1 && r > 0) weights[r] = weights[0];  // rows of one weight
        }
        const size_t offset = random() % 8;
        // Four lanes per pixel and 16 spare: at offset 7 the output ends at 4 * n + 7, which
        // leaves 9 filler lanes behind it.
        std::vector<uint16_t> expected(4 * n + 16, 0xBEEF), actual = expected;
        scalar.weighRows(expected.data() + offset, rows.data(), weights.data(), count, n);
        form->weighRows(actual.data() + offset, rows.data(), weights.data(), count, n);
        ASSERT_EQ(expected, actual) << form->name << " weighRows n " << n << " rows " << count;
      }
    }
    Compare32(
        "composeColumns", *form,
        [](const Table& t, uint32_t* d, const uint32_t*, size_t n, std::mt19937& r) {
          // Lanes up to 255 x 256 and each cell's weights adding up to
          // 257 at most, as the stretch has them: sums below 2^24, alpha
          // sums often just below or above 0x10000.
          const size_t taps = 2 * (r() % 5), span = 2 * n + taps + 8;
          // The weights are stored tap by tap, the n cells of one tap together, four lanes to a
          // cell. The 4 added keep the array from being empty when n or taps is 0.
          std::vector<uint16_t> in(4 * span), weights(4 * n * taps + 4);
          // Some spans are opaque throughout, their weights adding up to 256
          // or 257: alpha 255 everywhere.
          const bool opaque = taps > 0 && r() % 3 == 0;
          for (size_t k = 0; k < in.size(); ++k) {
            const uint16_t picks[] = {0, 255, 256, 0xFF00, static_cast<uint16_t>(r() % 0xFF01)};
            // The fourth lane of each group is the alpha; 0xFF00 is 255 * 256, the value of an
            // opaque pixel.
            in[k] = opaque && k % 4 == 3 ? 0xFF00 : picks[r() % 5];
          }
          std::vector<int32_t> starts(n);
          for (size_t j = 0; j < n; ++j) {
            // A start is at most span - taps, so the last tap still reads inside the input.
            starts[j] = static_cast<int32_t>(r() % (span - taps + 1));
            // The total weight of the cell: 256 or 257 for an opaque span, otherwise 257 or, one
            // time in four, only 1 to 3. Such small totals bring the alpha sum near 0x10000: a
            // lane of 0xFF00 gives 0xFF00 at weight 1 and 0x1FE00 at weight 2.
            uint32_t left = opaque ? 256 + r() % 2 : r() % 4 == 0 ? 1 + r() % 3 : 257;
            for (size_t k = 0; k < taps; ++k) {
              // Each tap takes a part of what is left and the last takes the rest, so the parts
              // add up exactly and left cannot go below 0. A total of 257 over four taps may split
              // as 100, 57, 0 and 100.
              const uint32_t w = k + 1 == taps ? left : r() % (left + 1);
              left -= w;
              // The weight is repeated for the four channels, so that weights line up with the
              // input lane by lane.
              std::fill_n(&weights[4 * (k * n + j)], 4, static_cast<uint16_t>(w));
            }
          }
          // Null starts: the cells' lanes side by side, two per cell.
          const bool pairs = r() % 3 == 0;
          t.composeColumns(d, in.data(), pairs ? nullptr : starts.data(), weights.data(), taps, n);
        });
  }
}

}  // namespace
}  // namespace Quib::SpanKernels
