// The scalar span kernels, written as the drawing routines' formulas say (the
// red-blue pair and green part masked after each sum), and the choice of form.
// They are the reference the vector forms are tested against.
#include "framework/graphics/span_kernels.h"

#include <cstring>

#include "framework/graphics/memory_image_pixels.h"

namespace Quib::SpanKernels {

#if defined(__x86_64__)
// A const object at namespace scope has internal linkage by default, so extern is what lets these
// names reach tables defined outside this file. They stand outside the unnamed namespace for the
// same reason.
extern const Table kSse2Table;
extern const Table kAvx2Table;
extern const Table kAvx512Table;
#endif

namespace {

using pixels::Div255;
using pixels::kGreen;
using pixels::kRed;
using pixels::kRedBlue;
using pixels::OverAlpha;
using pixels::OverWeight;
using pixels::Sat;

void Fill(uint32_t* d, uint32_t c, size_t n) {
  for (size_t i = 0; i < n; ++i) d[i] = c;
}

// Destination and source products are summed before the one shift, so their fractions can carry.
// With w = 128, a channel of 1 over 1 gives (128 + 128) >> 8 = 1. The two weights add up to 256,
// so the red-blue sum still fits 32 bits.
void FillOver(uint32_t* d, uint32_t c, size_t n) {
  const uint32_t sA = c >> 24, sRB = c & kRedBlue, sG = c & kGreen;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = d[i];
    const uint32_t outA = OverAlpha(p >> 24, sA);
    const uint32_t w = OverWeight(sA, outA);
    const uint32_t rb = (((p & kRedBlue) * (256 - w) + w * sRB) >> 8) & kRedBlue;
    const uint32_t g = (((p & kGreen) * (256 - w) + sG * w) >> 8) & kGreen;
    d[i] = (outA << 24) | rb | g;
  }
}

void BlendOpaque(uint32_t* d, const uint32_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = d[i], q = s[i], a = q >> 24;
    // A clear source pixel leaves the whole word, the destination's alpha byte included, while the
    // other two paths store alpha 0xFF.
    if (a == 0) continue;
    // Full alpha needs its own path because the weight is out of 256: at a = 255 a source channel
    // of 255 over 0 would come out as 255 * 255 >> 8 = 254.
    if (a == 255) {
      d[i] = q;
      continue;
    }
    // Red and blue round differently here. Red's fraction bits stay between the two fields after
    // each shift and can carry in the sum, while blue's are already shifted out. With d = s = 1
    // and a = 128, red adds 0x8000 + 0x8000 and gives 1, but blue adds 0 + 0 and gives 0. A vector
    // form has to keep this difference.
    const uint32_t rb =
        ((((p & kRedBlue) * (256 - a)) >> 8) + ((a * (q & kRedBlue)) / 256)) & kRedBlue;
    const uint32_t g = ((((p & kGreen) * (256 - a)) >> 8) + (((q & kGreen) * a) >> 8)) & kGreen;
    d[i] = 0xFF000000u | rb | g;
  }
}

void BlendOver(uint32_t* d, const uint32_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = d[i], q = s[i], a = q >> 24;
    if (a == 0) continue;
    // The resulting alpha comes first because the colour weight w is derived from it. From there
    // on w, not a, divides the 256 parts between source and destination, which lets a translucent
    // destination count for less.
    const uint32_t outA = OverAlpha(p >> 24, a);
    const uint32_t w = OverWeight(a, outA);
    const uint32_t rb =
        ((((p & kRedBlue) * (256 - w)) >> 8) + (((q & kRedBlue) * w) >> 8)) & kRedBlue;
    const uint32_t g = ((((p & kGreen) * (256 - w)) >> 8) + (((q & kGreen) * w) >> 8)) & kGreen;
    d[i] = (outA << 24) | rb | g;
  }
}

void BlendGrey(uint32_t* d, const uint32_t* s, size_t n, uint32_t k, uint32_t t) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = d[i], q = s[i];
    // Source alpha and tint alpha are joined before the zero test, so a pixel can also be left
    // because their product comes to 0, not only because the texel is clear.
    const uint32_t a = Div255(t * (q >> 24));
    if (a == 0) continue;
    const uint32_t outA = OverAlpha(p >> 24, a);
    const uint32_t w = OverWeight(a, outA);
    const uint32_t h = 256 - w;
    // The grey factor is applied and masked to whole channel values before w, so red and blue are
    // floored twice. A source channel of 3 with k = 128 and w = 171 becomes 1, then 171 >> 8, and
    // adds nothing to a destination of 0.
    const uint32_t rb =
        ((((p & kRedBlue) * h) >> 8) + ((w * (((k * (q & kRedBlue)) >> 8) & kRedBlue)) >> 8)) &
        kRedBlue;
    // Green takes both factors in one product and keeps the fraction: 3 * 128 * 171 >> 16 gives 1
    // where red and blue give 0. The product fits 32 bits as long as k and w are at most 256,
    // since 0xFF00 * 256 * 256 is 0xFF000000.
    const uint32_t g = ((((p & kGreen) * h) >> 8) + (((q & kGreen) * k * w) >> 16)) & kGreen;
    d[i] = (outA << 24) | rb | g;
  }
}

void BlendTint(uint32_t* d, const uint32_t* s, size_t n, uint32_t c) {
  const uint32_t t = c >> 24, r = (c >> 16) & 0xFF, gc = (c >> 8) & 0xFF, b = c & 0xFF;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = d[i], q = s[i];
    const uint32_t a = Div255(t * (q >> 24));
    if (a == 0) continue;
    const uint32_t outA = OverAlpha(p >> 24, a);
    const uint32_t w = OverWeight(a, outA);
    const uint32_t u = 256 - w;
    const uint32_t bb = ((((p & 0xFF) * u) >> 8) + (w * (q & 0xFF) * b / 65536)) & 0xFF;
    const uint32_t g = ((((p & kGreen) * u) >> 8) + (((q & kGreen) * w * gc) >> 16)) & kGreen;
    // Red sits too high for a single product with w and r, so it is shifted down between the two.
    // That shift loses nothing, because the low 16 bits of the masked red are zero and w adds at
    // most 8 bits of fraction below the field.
    const uint32_t rr = ((((p & kRed) * u) >> 8) + (((((q & kRed) * w) >> 8) * r) >> 8)) & kRed;
    d[i] = (outA << 24) | rr | g | bb;
  }
}

// Shared end of the additive kernels: the addends come already weighted, and each channel is
// summed and clamped by itself so that a bright one cannot carry into its neighbour. The top byte
// of p passes through unchanged.
inline uint32_t AddChannels(uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
  return (p & 0xFF000000u) | (Sat(((p >> 16) & 0xFF) + r) << 16) |
         (Sat(((p >> 8) & 0xFF) + g) << 8) | Sat((p & 0xFF) + b);
}

void Add(uint32_t* d, const uint32_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = s[i];
    d[i] = AddChannels(d[i], (q >> 16) & 0xFF, (q >> 8) & 0xFF, q & 0xFF);
  }
}

// The division is by 256, so even alpha 255 adds slightly less than the full channel: 255 * 255 /
// 256 = 254. Add is the form that adds the source unweighted.
void AddAlpha(uint32_t* d, const uint32_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = s[i], a = q >> 24;
    d[i] = AddChannels(d[i], ((q >> 16) & 0xFF) * a / 256, ((q >> 8) & 0xFF) * a / 256,
                       (q & 0xFF) * a / 256);
  }
}

void AddTint(uint32_t* d, const uint32_t* s, size_t n, uint32_t k) {
  const uint32_t kR = (k >> 16) & 0xFF, kG = (k >> 8) & 0xFF, kB = k & 0xFF;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = s[i];
    d[i] = AddChannels(d[i], (kR * ((q >> 16) & 0xFF)) / 256, (kG * ((q >> 8) & 0xFF)) / 256,
                       (kB * (q & 0xFF)) / 256);
  }
}

// Blue is floored after the tint and again after the alpha, while red and green are floored once.
// For a channel of 3, factor 200 and alpha 110, red and green add 66000 >> 16 = 1, but blue adds
// 110 * 2 >> 8 = 0.
void AddTintAlpha(uint32_t* d, const uint32_t* s, size_t n, uint32_t k) {
  const uint32_t kR = (k >> 16) & 0xFF, kG = (k >> 8) & 0xFF, kB = k & 0xFF;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = s[i], a = q >> 24;
    d[i] = AddChannels(d[i], (((q >> 16) & 0xFF) * kR * a) >> 16,
                       (a * ((q >> 8) & 0xFF) * kG) / 65536, (a * ((kB * (q & 0xFF)) / 256)) >> 8);
  }
}

// The column entries are used as they come, without the range test of TexelAt, so the caller has
// to supply only columns that can be read from row.
void FetchNearest(uint32_t* out, const uint32_t* row, const int32_t* columns, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = row[columns[i]];
}

// One unsigned comparison rejects both negative and too large indices before bits is touched. Only
// the linear index is tested: a column just past the right edge reads the first texel of the next
// row, and 0 comes back only outside the whole texture.
inline uint32_t TexelAt(const Texture& t, uint32_t index) {
  return index < static_cast<uint32_t>(t.size) ? t.bits[index] : 0u;
}

void FetchBilinear(uint32_t* out, const Texture& texture, int32_t u, int32_t v, int32_t du,
                   int32_t dv, size_t n) {
  const uint32_t width = static_cast<uint32_t>(texture.width);
  // The coordinates are stepped as unsigned numbers because their sums may wrap, which would be
  // undefined for signed ones.
  uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
  for (size_t i = 0; i < n; ++i, uu += static_cast<uint32_t>(du), vv += static_cast<uint32_t>(dv)) {
    // Texel centres lie at half positions, so half a texel is taken off before the split into
    // whole and fraction. For u = 0x18000 (1.5) this gives column 1 with fraction 0, the centre of
    // texel 1.
    const uint32_t su = uu - 0x8000u, sv = vv - 0x8000u;
    const uint32_t iu = su & 0xFFFF0000u, iv = sv & 0xFFFF0000u;
    // The integer parts as signed values: a negative row or column wraps to a
    // huge index and reads 0.
    const uint32_t index = static_cast<uint32_t>(static_cast<int32_t>(iv) >> 16) * width +
                           static_cast<uint32_t>(static_cast<int32_t>(iu) >> 16);
    const uint32_t t00 = TexelAt(texture, index);
    const uint32_t t10 = TexelAt(texture, index + 1);
    const uint32_t t01 = TexelAt(texture, index + width);
    const uint32_t t11 = TexelAt(texture, index + width + 1);
    // Forcing the fraction odd keeps it and its complement within 1..0xFFFF, so each product below
    // fits 32 bits. With a fraction of 0, 0x10000 * 0x10000 would wrap to 0 and the nearest texel
    // would lose its weight.
    const uint32_t fu = ((su - iu) & 0xFFFEu) + 1;
    const uint32_t fv = ((sv - iv) & 0xFFFEu) + 1;
    // Each weight is the texel's area share times its own alpha. With both fractions at 1 and
    // alpha 255, k00 is 255 * 0xFFFE >> 16 = 254 and the other three are 0, so an opaque texel
    // comes out with alpha 254.
    const uint32_t k00 = ((t00 >> 24) * (((0x10000u - fu) * (0x10000u - fv)) >> 16)) >> 16;
    const uint32_t k10 = ((t10 >> 24) * (((0x10000u - fv) * fu) >> 16)) >> 16;
    const uint32_t k01 = ((t01 >> 24) * (((0x10000u - fu) * fv) >> 16)) >> 16;
    const uint32_t k11 = ((t11 >> 24) * ((fu * fv) >> 16)) >> 16;
    // The channels are weighted in place. The four weights together stay at or below 254, so red's
    // sum fits 32 bits. A lone texel with red 255 and weight 254 yields 253.
    const uint32_t red = (((t00 & 0xFF0000u) * k00 + (t10 & 0xFF0000u) * k10 +
                           (t01 & 0xFF0000u) * k01 + (t11 & 0xFF0000u) * k11) >>
                          8) &
                         0xFF0000u;
    const uint32_t green = (((t00 & 0xFF00u) * k00 + (t10 & 0xFF00u) * k10 + (t01 & 0xFF00u) * k01 +
                             (t11 & 0xFF00u) * k11) >>
                            8) &
                           0xFF00u;
    const uint32_t blue =
        (((t00 & 0xFFu) * k00 + (t10 & 0xFFu) * k10 + (t01 & 0xFFu) * k01 + (t11 & 0xFFu) * k11) >>
         8) &
        0xFFu;
    out[i] = (((k00 + k10 + k01 + k11) << 24) & 0xFF000000u) | red | green | blue;
  }
}

void SampleRotated(uint32_t* out, const uint32_t* src, int32_t stride, int32_t x, int32_t y,
                   int32_t dx, int32_t dy, uint32_t tintAlpha, size_t n) {
  // x and y are signed and step once more after the last pixel, so that extra step must not
  // overflow either.
  for (size_t i = 0; i < n; ++i, x += dx, y += dy) {
    const uint32_t* at = src + static_cast<ptrdiff_t>(y >> 16) * stride + (x >> 16);
    // All four pixels are read whatever their weights, so even a position exactly on the last
    // column or row needs readable neighbours to the right and below. Unlike FetchBilinear there
    // is no half-pixel shift: fraction 0 favours at[0].
    const uint32_t p[4] = {at[0], at[1], at[stride], at[stride + 1]};
    const uint32_t fy = (static_cast<uint32_t>(y) & 0xFFFE) | 1;
    const uint32_t fx = (static_cast<uint32_t>(x) & 0xFFFE) | 1;
    uint32_t w[4] = {
        ((((0x10000 - fx) * (0x10000 - fy)) / 0x10000) * (p[0] >> 24)) >> 16,
        ((p[1] >> 24) * (((0x10000 - fy) * fx) >> 16)) >> 16,
        ((p[2] >> 24) * (((0x10000 - fx) * fy) >> 16)) >> 16,
        (((fy * fx) / 0x10000) * (p[3] >> 24)) >> 16,
    };
    // A tintAlpha of 256 or more means no tint. 255 still dims slightly, turning a weight of 254
    // into 253. Scaling the weights before the sums dims colour and alpha together.
    if (tintAlpha < 256)
      for (uint32_t& wk : w) wk = (tintAlpha * wk) >> 8;
    uint32_t sum[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      sum[0] += (p[k] & 0xFF) * w[k];
      sum[1] += ((p[k] >> 8) & 0xFF) * w[k];
      sum[2] += ((p[k] >> 16) & 0xFF) * w[k];
    }
    out[i] = ((w[0] + w[1] + w[2] + w[3]) << 24) | ((sum[2] >> 8) << 16) | ((sum[1] >> 8) << 8) |
             (sum[0] >> 8);
  }
}

// Each shift moves a channel's top bits straight onto its field, without rounding. 0xFF8040 gives
// red 31, green 32 and blue 8, packed as 0xFC08.
void Pack565(uint16_t* d, const uint32_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = s[i];
    d[i] = static_cast<uint16_t>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x7E0u) | ((c >> 3) & 0x1Fu));
  }
}

// Green keeps five bits here and bit 15 stays 0, so 0xFF8040 packs to 0x7E08.
void Pack555(uint16_t* d, const uint32_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = s[i];
    d[i] = static_cast<uint16_t>(((c >> 9) & 0x7C00u) | ((c >> 6) & 0x3E0u) | ((c >> 3) & 0x1Fu));
  }
}

// Repeating the top bits spreads a field over the full range: 31 becomes 255, 16 becomes 132 and 0
// stays 0. The field remains the top bits of the result, so packing it again returns the same
// value.
void Unpack565(uint32_t* d, const uint16_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    const uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    d[i] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) |
           ((b << 3) | (b >> 2));
  }
}

void Unpack555(uint32_t* d, const uint16_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    const uint32_t r = (p >> 10) & 0x1F, g = (p >> 5) & 0x1F, b = p & 0x1F;
    d[i] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
           ((b << 3) | (b >> 2));
  }
}

void FetchNearestUV(uint32_t* out, const Texture& texture, int32_t u, int32_t v, int32_t du,
                    int32_t dv, uint32_t orMask, size_t n) {
  // The shifts below are unsigned, unlike the signed ones in FetchBilinear: a u just below zero
  // counts as column 65535, not -1. orMask is also applied to the 0 read outside the texture, so a
  // mask of 0xFF000000 turns such pixels opaque black.
  const uint32_t width = static_cast<uint32_t>(texture.width);
  uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
  for (size_t i = 0; i < n; ++i, uu += static_cast<uint32_t>(du), vv += static_cast<uint32_t>(dv))
    out[i] = TexelAt(texture, width * (vv >> 16) + (uu >> 16)) | orMask;
}

// Each channel floor(c * weight / 256), red and blue in one product; no alpha.
inline uint32_t WeightPixel(uint32_t c, uint32_t weight) {
  // With a weight of at most 256, blue's product stays below bit 16 and cannot disturb red's.
  return ((((c & kRedBlue) * weight) >> 8) & kRedBlue) | ((((c & kGreen) * weight) >> 8) & kGreen);
}

// The source term of a texel mix at alpha a.
inline uint32_t TexelSource(uint32_t q, uint32_t a, bool premultiplied) {
  // Premultiplied samples, such as those FetchBilinear yields, already carry their weight, and
  // weighting them again would darken them. The alpha byte is dropped in both cases, so the caller
  // sets it.
  return premultiplied ? q & 0xFFFFFFu : WeightPixel(q & 0xFFFFFFu, a);
}

// Which pixels the texel mixes leave and store: mixTexels by the sample's
// alpha, mixWeighted by the weighted texel's code.
struct ByAlpha {
  static bool Leaves(uint32_t a) { return a <= 8; }
};
struct ByCode {
  // ModulateTexels caps its weights at 240 and marks pixels to be left with 255, so that code
  // cannot be mistaken for a weight. The Leaves test has to run before the a >= 240 test, or
  // marked pixels would be stored as black.
  static bool Leaves(uint32_t a) { return a == 255; }
};

template <typename Choice>
void MixTexels888Of(uint32_t* d, const uint32_t* s, size_t n, bool premultiplied) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = s[i], a = q >> 24;
    if (Choice::Leaves(a)) continue;
    if (a >= 240) {
      d[i] = q | 0xFF000000u;
      continue;
    }
    // The two words are added whole, so no channel may pass 255. Weighted sources keep to this
    // because the weights total 255; a premultiplied channel must not exceed its alpha, or it
    // could carry into the next one.
    d[i] = (TexelSource(q, a, premultiplied) + WeightPixel(d[i], 255 - a)) | 0xFF000000u;
  }
}

template <typename Choice>
void MixTexels8888Of(uint32_t* d, const uint32_t* s, size_t n, bool premultiplied) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = s[i], a = q >> 24;
    if (Choice::Leaves(a)) continue;
    if (a >= 240) {
      d[i] = q | 0xFF000000u;
      continue;
    }
    const uint32_t source = TexelSource(q, a, premultiplied);
    const uint32_t p = d[i], dA = p >> 24;
    const uint32_t keep = 256 - a;
    // m is the resulting alpha plus one, and dividing by it takes the alpha back out of the
    // colour. With a = 128 over a clear pixel m is 128, so a source channel of 100, weighted to
    // 50, returns as 256 * 50 / 128 = 100, with alpha 127.
    const uint32_t m = 256 - ((keep * (256 - dA)) >> 8);
    // m is 0 only for weight 0 over a destination alpha of 0, which ByCode lets through. The test
    // prevents a division by zero.
    if (m == 0) continue;
    const auto channel = [&](int shift) {
      const uint32_t dc = (p >> shift) & 0xFFu, sc = (source >> shift) & 0xFFu;
      return ((keep * ((dc * dA) >> 8) + 256 * sc) / m) & 0xFFu;
    };
    d[i] = (((m - 1) & 0xFFu) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
  }
}

template <typename Choice, uint32_t kRedBlue16, uint32_t kGreen16, typename Packer>
void MixTexels16(uint16_t* d, const uint32_t* s, size_t n, bool premultiplied, Packer pack) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = s[i], a = q >> 24;
    if (Choice::Leaves(a)) continue;
    if (a >= 240) {
      d[i] = static_cast<uint16_t>(pack(q));
      continue;
    }
    // The destination's weight is cut to 5 bits to suit the packed fields. At a = 128, f is 127 >>
    // 3 = 15, so a blue field of 31 keeps 31 * 15 >> 5 = 14; a white source packs to 15 and the
    // sum is 29.
    const uint32_t p = d[i], f = (255 - a) >> 3;
    const uint32_t term =
        ((((p & kRedBlue16) * f) >> 5) & kRedBlue16) | ((((p & kGreen16) * f) >> 5) & kGreen16);
    d[i] = static_cast<uint16_t>(pack(TexelSource(q, a, premultiplied)) + term);
  }
}

inline uint32_t PackPixel565(uint32_t c) {
  return ((c >> 8) & 0xF800u) | ((c >> 5) & 0x7E0u) | ((c >> 3) & 0x1Fu);
}

inline uint32_t PackPixel555(uint32_t c) {
  return ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x3E0u) | ((c >> 3) & 0x1Fu);
}

template <typename Choice>
void MixTexels565Of(uint16_t* d, const uint32_t* s, size_t n, bool premultiplied) {
  MixTexels16<Choice, 0xF81Fu, 0x7E0u>(d, s, n, premultiplied, PackPixel565);
}

template <typename Choice>
void MixTexels555Of(uint16_t* d, const uint32_t* s, size_t n, bool premultiplied) {
  MixTexels16<Choice, 0x7C1Fu, 0x3E0u>(d, s, n, premultiplied, PackPixel555);
}

constexpr auto& MixTexels888 = MixTexels888Of<ByAlpha>;
constexpr auto& MixTexels8888 = MixTexels8888Of<ByAlpha>;
constexpr auto& MixTexels565 = MixTexels565Of<ByAlpha>;
constexpr auto& MixTexels555 = MixTexels555Of<ByAlpha>;

// The fetch goes through a small stack buffer, so no allocation is needed for a run of any length.
// 150 pixels go as 64, 64 and 22, and each piece gets exactly what BlendOver would give.
void BlendOverNearest(uint32_t* d, const uint32_t* row, const int32_t* columns, size_t n) {
  constexpr size_t kPiece = 64;
  uint32_t fetched[kPiece];
  for (size_t done = 0; done < n; done += kPiece) {
    const size_t count = n - done < kPiece ? n - done : kPiece;
    FetchNearest(fetched, row, columns + done, count);
    BlendOver(d + done, fetched, count);
  }
}

void ComposeSums(uint32_t* d, const int32_t* sums, size_t n) {
  for (size_t i = 0; i < n; ++i, sums += 4) {
    // The signed test drops negative alpha sums as well as those below 1.0, so a is at least 1
    // from here on.
    if (sums[3] <= 0xFFFF) continue;
    const uint32_t a = static_cast<uint32_t>(sums[3]) >> 16;
    const uint32_t q = d[i];
    // The colours use a itself as the weight, even over a translucent destination, where BlendOver
    // would use the weight from OverWeight. Only the alpha byte follows the over rule.
    auto mix = [a](uint32_t dc, int32_t sum) {
      return (((dc * (256 - a)) >> 8) + (((static_cast<uint32_t>(sum) >> 16) * a) >> 8)) & 0xFF;
    };
    const uint32_t b = mix(q & 0xFF, sums[0]);
    const uint32_t g = mix((q >> 8) & 0xFF, sums[1]);
    const uint32_t r = mix((q >> 16) & 0xFF, sums[2]);
    d[i] = (OverAlpha(q >> 24, a) << 24) | (r << 16) | (g << 8) | b;
  }
}

// --- The triangle fill's coloured texels ---------------------------------

// An interpolant below zero counts as 0.
inline uint32_t NonNegative(uint32_t v) { return static_cast<int32_t>(v) < 0 ? 0u : v; }

inline uint32_t Factor(const Table::Modulation& m, int k, uint32_t v) {
  switch (m.factors) {
    case Table::Factors::kTint:
      return m.c[k];
    case Table::Factors::kShade:
      return NonNegative(v) >> 16;
    default:
      return (m.c[k] * NonNegative(v)) >> 24;
  }
}

// Each channel (in place) times its factor >> 8, masked; alpha dropped.
inline uint32_t ScaleChannels(uint32_t c, uint32_t fr, uint32_t fg, uint32_t fb) {
  // Factors up to 256 keep red's product within 32 bits. kShade can yield larger ones, and the
  // wrapped result is then part of what the other forms must match.
  return ((((c & kRed) * fr) >> 8) & kRed) | ((((c & kGreen) * fg) >> 8) & kGreen) |
         ((((c & 0xFFu) * fb) >> 8) & 0xFFu);
}

void ModulateTexels(uint32_t* out, const uint32_t* s, size_t n, const Table::Modulation& m) {
  uint32_t v[4];
  for (int k = 0; k < 4; ++k) v[k] = static_cast<uint32_t>(m.start[k]);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t q = s[i];
    uint32_t f[4];
    for (int k = 0; k < 4; ++k) {
      f[k] = Factor(m, k, v[k]);
      // The interpolants advance before the alpha test below, so that a pixel that is left does
      // not shift the colours of those after it.
      v[k] += static_cast<uint32_t>(m.step[k]);
    }
    const uint32_t alpha = m.sampleAlpha ? q >> 24 : 255;
    if (alpha <= 8) {
      out[i] = 0xFF000000u;
      continue;
    }
    const uint32_t weight = (alpha * f[0]) >> 8;
    uint32_t colour = ScaleChannels(q, f[1], f[2], f[3]);
    // The second scaling uses fa only, not the texel's alpha. A colour that was already multiplied
    // by that alpha thus ends up scaled like weight, ready for a mix with premultiplied set.
    if (m.scaleByAlpha) colour = ScaleChannels(colour, f[0], f[0], f[0]);
    // The cap at 240 loses nothing, as the mixes store from 240 upwards, and it keeps 255 free for
    // the pixels to be left. Alpha 255 with factor 255 gives 254, which goes out as 240.
    out[i] = ((weight < 240 ? weight : 240) << 24) | colour;
  }
}

// Calls put(i, alpha, r, g, b) for each pixel whose alpha is above 8.0.
template <typename Put>
void ShadeSpan(size_t n, const int32_t* start, const int32_t* step, Put put) {
  uint32_t v[4];
  for (int k = 0; k < 4; ++k) v[k] = static_cast<uint32_t>(start[k]);
  for (size_t i = 0; i < n; ++i) {
    const int32_t alpha = static_cast<int32_t>(v[0]);
    // Alpha is compared as a signed number, so one that runs below zero leaves the pixel. Exactly
    // 8.0 is left too.
    if (alpha > 0x80000) put(i, alpha, NonNegative(v[1]), NonNegative(v[2]), NonNegative(v[3]));
    for (int k = 0; k < 4; ++k) v[k] += static_cast<uint32_t>(step[k]);
  }
}

inline uint32_t ShadedOpaque(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | (((r >> 16) & 0xFFu) << 16) | (((g >> 16) & 0xFFu) << 8) |
         ((b >> 16) & 0xFFu);
}

void Shade888(uint32_t* d, size_t n, const int32_t* start, const int32_t* step) {
  ShadeSpan(n, start, step, [d](size_t i, int32_t alpha, uint32_t r, uint32_t g, uint32_t b) {
    // Alphas beyond 255 are caught here as well, so k is at most 240 in the mix. Exactly 240.0
    // still mixes.
    if (alpha > 0xF00000) {
      d[i] = ShadedOpaque(r, g, b);
      return;
    }
    const uint32_t k = static_cast<uint32_t>(alpha) >> 16, p = d[i];
    const auto channel = [&](uint32_t c, int shift) {
      // The weights total 255 out of 256, so mixing equal colours darkens slightly: 200 over 200
      // at k = 128 gives 100 + 99 = 199.
      return ((((c >> 16) & 0xFFu) * k) >> 8) + ((((p >> shift) & 0xFFu) * (255 - k)) >> 8);
    };
    d[i] = 0xFF000000u | (channel(r, 16) << 16) | (channel(g, 8) << 8) | channel(b, 0);
  });
}

void Shade8888(uint32_t* d, size_t n, const int32_t* start, const int32_t* step) {
  ShadeSpan(n, start, step, [d](size_t i, int32_t alpha, uint32_t r, uint32_t g, uint32_t b) {
    if (alpha > 0xF00000) {
      d[i] = ShadedOpaque(r, g, b);
      return;
    }
    const uint32_t k = static_cast<uint32_t>(alpha) >> 16, p = d[i], dA = p >> 24;
    const uint32_t keep = 256 - k;
    const uint32_t m = 256 - ((keep * (256 - dA)) >> 8);
    if (m == 0) return;
    const auto channel = [&](int shift, uint32_t s) {
      return ((keep * ((((p >> shift) & 0xFFu) * dA) >> 8) + 256 * s) / m) & 0xFFu;
    };
    // The channels keep different amounts of fraction: red all 16 bits, green 8, blue none. For a
    // value of 3.5 at k = 80, red and green come to 1 but blue to 3 * 80 >> 8 = 0.
    d[i] = (((m - 1) & 0xFFu) << 24) | (channel(16, (r * k) >> 24) << 16) |
           (channel(8, ((g >> 8) * k) >> 16) << 8) | channel(0, ((b >> 16) * k) >> 8);
  });
}

template <uint32_t kRedBlue16, uint32_t kGreen16, typename Packer, typename ChannelPacker>
void Shade16(uint16_t* d, size_t n, const int32_t* start, const int32_t* step, Packer pack,
             ChannelPacker packChannels) {
  ShadeSpan(n, start, step, [&](size_t i, int32_t alpha, uint32_t r, uint32_t g, uint32_t b) {
    if (alpha > 0xF00000) {
      d[i] = static_cast<uint16_t>(packChannels(r, g, b));
      return;
    }
    const uint32_t k = static_cast<uint32_t>(alpha) >> 16, p = d[i], f = (255 - k) >> 3;
    // Red keeps its integer part at bits 16 to 23 and blue's is brought down to bit 0, so one
    // product weights both. Green's integer part also starts at bit 16, so the next line shifts by
    // 16 to bring it to green's place.
    const uint32_t redBlue = ((((r & kRed) | (b >> 16)) * k) >> 8) & kRedBlue;
    const uint32_t green = (((g & kRed) * k) >> 16) & kGreen;
    const uint32_t term =
        ((((p & kRedBlue16) * f) >> 5) & kRedBlue16) | ((((p & kGreen16) * f) >> 5) & kGreen16);
    d[i] = static_cast<uint16_t>(pack(redBlue | green) + term);
  });
}

void Shade565(uint16_t* d, size_t n, const int32_t* start, const int32_t* step) {
  // The opaque store skips the 8-bit pixel and takes each field from the top of the interpolant's
  // integer part, for example green's six bits 18 to 23 down to bits 5 to 10.
  Shade16<0xF81Fu, 0x7E0u>(d, n, start, step, PackPixel565, [](uint32_t r, uint32_t g, uint32_t b) {
    return ((r >> 8) & 0xF800u) | ((g >> 13) & 0x7E0u) | ((b >> 19) & 0x1Fu);
  });
}

void Shade555(uint16_t* d, size_t n, const int32_t* start, const int32_t* step) {
  Shade16<0x7C1Fu, 0x3E0u>(d, n, start, step, PackPixel555, [](uint32_t r, uint32_t g, uint32_t b) {
    return ((r >> 9) & 0x7C00u) | ((g >> 14) & 0x3E0u) | ((b >> 19) & 0x1Fu);
  });
}

// round(x * y / 255) of two channels.
inline uint32_t Product255(uint32_t x, uint32_t y) {
  // Full intensity is neutral: 255 * 255 + 128 = 65153, plus 254, shifted by 8, gives 255. For 128
  // * 128 the result is 64, the rounded value of 64.25.
  const uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

inline uint32_t ModulatePixel(uint32_t p, uint32_t q) {
  return (Product255(p >> 24, q >> 24) << 24) |
         (Product255((p >> 16) & 0xFF, (q >> 16) & 0xFF) << 16) |
         (Product255((p >> 8) & 0xFF, (q >> 8) & 0xFF) << 8) | Product255(p & 0xFF, q & 0xFF);
}

void Modulate(uint32_t* out, const uint32_t* in, size_t n, uint32_t c) {
  for (size_t i = 0; i < n; ++i) out[i] = ModulatePixel(in[i], c);
}

void ModulatePixels(uint32_t* d, const uint32_t* s, size_t n, bool keepAlpha) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t m = ModulatePixel(d[i], s[i]);
    d[i] = keepAlpha ? (d[i] & 0xFF000000u) | (m & 0xFFFFFFu) : m;
  }
}

void WeighRows(uint16_t* out, const uint32_t* const* rows, const uint16_t* weights, size_t count,
               size_t n) {
  for (size_t k = 0; k < 4 * n; ++k) {
    uint32_t sum = 0;
    for (size_t r = 0; r < count; ++r)
      sum += ((rows[r][k / 4] >> (8 * (k % 4))) & 0xFF) * weights[r];
    // The sum is cut to 16 bits, so weights totalling up to 256 are what keeps it whole: 255 * 256
    // = 65280.
    out[k] = static_cast<uint16_t>(sum);
  }
}

void ComposeColumns(uint32_t* d, const uint16_t* in, const int32_t* starts, const uint16_t* weights,
                    size_t taps, size_t n) {
  // Weights are laid out tap by tap, with the four lanes of all n pixels for one tap before the
  // next tap. If the weights of both passes total 256, a channel of 255 arrives as 65280 * 256 =
  // 0xFF0000, which ComposeSums reads as 255 again.
  for (size_t j = 0; j < n; ++j) {
    const uint16_t* from = in + 4 * (starts != nullptr ? static_cast<ptrdiff_t>(starts[j])
                                                       : 2 * static_cast<ptrdiff_t>(j));
    int32_t sums[4];
    for (size_t c = 0; c < 4; ++c) {
      uint32_t sum = 0;
      for (size_t t = 0; t < taps; ++t)
        sum += uint32_t{from[4 * t + c]} * weights[4 * (t * n + j) + c];
      sums[c] = static_cast<int32_t>(sum);
    }
    ComposeSums(d + j, sums, 1);
  }
}

// The entries are matched to Table's members by position. Many neighbours share one signature, so
// a swapped pair would compile and draw wrongly; a new kernel has to go in at the same place in
// both.
const Table kScalarTable = {
    "scalar",         CopyPixels,     Fill,          FillOver,      BlendOpaque,  BlendOver,
    BlendGrey,        BlendTint,      Add,           AddAlpha,      AddTint,      AddTintAlpha,
    FetchNearest,     FetchBilinear,  SampleRotated, Pack565,       Pack555,      Unpack565,
    Unpack555,        FetchNearestUV, MixTexels888,  MixTexels8888, MixTexels565, MixTexels555,
    BlendOverNearest, ComposeSums,
    // The triangle fill's coloured texels.
    ModulateTexels, MixTexels888Of<ByCode>, MixTexels8888Of<ByCode>, MixTexels565Of<ByCode>,
    MixTexels555Of<ByCode>, Shade888, Shade8888, Shade565, Shade555,
    // The software 3-D device's colour products.
    Modulate, ModulatePixels,
    // The filtered stretch.
    WeighRows, ComposeColumns,
};

bool HasAvx2() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// All the listed features are required together, because the table's code may use instructions
// from any of them.
bool HasAvx512() {
#if defined(__x86_64__)
  return HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

}  // namespace

void CopyPixels(uint32_t* d, const uint32_t* s, size_t n) {
  // Returning early for n == 0 means the pointers are not passed on for an empty run, and copying
  // a run onto itself is skipped.
  if (n == 0 || d == s) return;
  const size_t bytes = n * sizeof(uint32_t);
  // The addresses are compared as integers because ordering pointers into unrelated arrays is not
  // defined by the language. Runs that merely touch count as apart.
  const auto to = reinterpret_cast<uintptr_t>(d), from = reinterpret_cast<uintptr_t>(s);
  if (to + bytes <= from || from + bytes <= to)
    std::memcpy(d, s, bytes);
  else
    std::memmove(d, s, bytes);
}

const Table* ForForm(Form form) {
  switch (form) {
    case Form::kScalar:
      return &kScalarTable;
#if defined(__x86_64__)
    // SSE2 belongs to every x86-64 processor, so this form needs no test at run time. On other
    // targets these cases are compiled out and the default returns null.
    case Form::kSse2:
      return &kSse2Table;
    case Form::kAvx2:
      return HasAvx2() ? &kAvx2Table : nullptr;
    case Form::kAvx512:
      return HasAvx512() ? &kAvx512Table : nullptr;
#endif
    default:
      return nullptr;
  }
}

const Table& Best() {
  // Forms are tried from the widest down, and the scalar table ends the search on targets without
  // vector forms. The initialisation of a function-local static runs once, even if several threads
  // arrive together.
  static const Table* const best = [] {
    if (const Table* t = ForForm(Form::kAvx512)) return t;
    if (const Table* t = ForForm(Form::kAvx2)) return t;
    if (const Table* t = ForForm(Form::kSse2)) return t;
    return &kScalarTable;
  }();
  return *best;
}

}  // namespace Quib::SpanKernels
