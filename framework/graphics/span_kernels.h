#pragma once
// Span kernels: the pixel loops of the software drawing routines over one run
// of pixels given by raw pointers, so that every routine that draws whole
// frames (blits, fills, stretches, triangle spans, surface blits, the software
// 3-D device) can share them. Pixels are 0xAARRGGBB words; n is the pixel count
// (0 allowed); source and destination never overlap partly, but in copy
// (see CopyPixels). Each kernel exists in a scalar form, the reference, and in
// SSE2 and AVX2 forms (the AVX2 one built twice) that give the same result bit
// for bit.

#include <cstddef>
#include <cstdint>

namespace Quib::SpanKernels {

// A texture for the bilinear fetch: width x height texels, row by row; a read
// at a linear index at or past size yields 0.
struct Texture {
  const uint32_t* bits;
  int32_t width;
  int32_t size;
};

struct Table {
  const char* name;

  // d[i] = s[i].
  void (*copy)(uint32_t* d, const uint32_t* s, size_t n);
  // d[i] = c.
  void (*fill)(uint32_t* d, uint32_t c, size_t n);
  // Translucent fill, colour alpha 1-254: the over blend in the sum form,
  // (dC * (256 - w) + sC * w) >> 8 per channel, alpha outA.
  void (*fillOver)(uint32_t* d, uint32_t c, size_t n);
  // Onto an opaque destination by the source alpha a: 0 leaves the pixel, 255
  // copies the source, others (dC * (256 - a) + sC * a) >> 8 for red and green,
  // (dB * (256 - a) >> 8) + (sB * a >> 8) for blue, alpha 0xFF.
  void (*blendOpaque)(uint32_t* d, const uint32_t* s, size_t n);
  // The over blend by the source alpha (0 leaves the pixel) keeping the
  // destination's alpha right: red and green (dC * (256 - w) + sC * w) >> 8,
  // blue (dB * (256 - w) >> 8) + (sB * w >> 8), alpha outA.
  void (*blendOver)(uint32_t* d, const uint32_t* s, size_t n);
  // The over blend tinted grey k at alpha t: a = t * sA / 255 (0 leaves the
  // pixel), s' = k * sC >> 8 for red and blue, h = 256 - w; red
  // (dR * h + w * s'R) >> 8, blue (dB * h >> 8) + (w * s'B >> 8), green
  // (dG * h * 256 + sG * k * w) >> 16, alpha outA.
  void (*blendGrey)(uint32_t* d, const uint32_t* s, size_t n, uint32_t k, uint32_t t);
  // The over blend tinted by colour c (0xAARRGGBB, alpha t): a = t * sA / 255
  // (0 leaves the pixel), u = 256 - w; red and green
  // (dC * u * 256 + sC * w * cC) >> 16, blue (dB * u >> 8) + (w * sB * cB >> 16),
  // alpha outA.
  void (*blendTint)(uint32_t* d, const uint32_t* s, size_t n, uint32_t c);
  // Additive, the destination's alpha kept: sat(dC + sC).
  void (*add)(uint32_t* d, const uint32_t* s, size_t n);
  // Additive weighted by the source alpha: sat(dC + sC * sA / 256).
  void (*addAlpha)(uint32_t* d, const uint32_t* s, size_t n);
  // Additive tinted, k = 0x00RRGGBB factors: sat(dC + kC * sC / 256).
  void (*addTint)(uint32_t* d, const uint32_t* s, size_t n, uint32_t k);
  // Additive tinted and weighted by the source alpha: red
  // sat(dR + (sR * kR * sA >> 16)), green sat(dG + (sA * sG * kG >> 16)), blue
  // sat(dB + (sA * (kB * sB >> 8) >> 8)).
  void (*addTintAlpha)(uint32_t* d, const uint32_t* s, size_t n, uint32_t k);
  // Nearest fetch: out[i] = row[columns[i]].
  void (*fetchNearest)(uint32_t* out, const uint32_t* row, const int32_t* columns, size_t n);
  // Bilinear fetch of the 2 x 2 texels round (u, v) in 16.16, stepping by
  // (du, dv) per pixel (sums wrap at 32 bits): each texel weighted by its own
  // alpha, the colour premultiplied, the alpha in 0..254.
  void (*fetchBilinear)(uint32_t* out, const Texture& texture, int32_t u, int32_t v, int32_t du,
                        int32_t dv, size_t n);
  // The rotated blit's sample of the 2 x 2 pixels at (x >> 16, y >> 16) of
  // src (rows stride pixels apart), stepping by (dx, dy) per pixel: with odd
  // fractions fx, fy, each neighbour's weight w = bilinear weight x its alpha
  // >> 16 (then (tintAlpha * w) >> 8 when tintAlpha is below 256), T the sum of
  // the weights and V each channel's sum of channel x weight >> 8; out is
  // T << 24 | V. Positions stay at or above 0 and the blocks inside src.
  void (*sampleRotated)(uint32_t* out, const uint32_t* src, int32_t stride, int32_t x, int32_t y,
                        int32_t dx, int32_t dy, uint32_t tintAlpha, size_t n);
  // 5-6-5 and 5-5-5 packing, keeping each channel's top bits.
  void (*pack565)(uint16_t* d, const uint32_t* s, size_t n);
  void (*pack555)(uint16_t* d, const uint32_t* s, size_t n);
  // Unpacking with each field's top bits repeated below it, alpha 0xFF.
  void (*unpack565)(uint32_t* d, const uint16_t* s, size_t n);
  void (*unpack555)(uint32_t* d, const uint16_t* s, size_t n);

  // Nearest fetch at (u, v) in 16.16, stepping by (du, dv) per pixel (sums
  // wrap at 32 bits): the texel at width * (v >> 16) + (u >> 16), both shifts
  // and the sum taken unsigned at 32 bits, or 0 at or past size; ORed with
  // orMask.
  void (*fetchNearestUV)(uint32_t* out, const Texture& texture, int32_t u, int32_t v, int32_t du,
                         int32_t dv, uint32_t orMask, size_t n);
  // The triangle fill's texel blend by the sample's alpha a: 8 or less leaves
  // the pixel, 240 or more stores the sample's colour, otherwise the source
  // term (each channel floor(sC * a / 256), or the sample's colour itself when
  // it comes premultiplied) is mixed in by the format's rule.
  // 0x888: source + floor(dC * (255 - a) / 256) per channel, alpha 0xFF.
  void (*mixTexels888)(uint32_t* d, const uint32_t* s, size_t n, bool premultiplied);
  // 0x8888: with keep = 256 - a and m = 256 - (keep * (256 - dA) >> 8), each
  // channel (keep * (dC * dA >> 8) + 256 * source) / m, alpha m - 1 (m 0
  // leaves the pixel); the store is opaque.
  void (*mixTexels8888)(uint32_t* d, const uint32_t* s, size_t n, bool premultiplied);
  // 5-6-5 and 5-5-5: the packed source plus each packed field of the pixel
  // times ((255 - a) >> 3) >> 5, red and blue in one product; the store packs.
  void (*mixTexels565)(uint16_t* d, const uint32_t* s, size_t n, bool premultiplied);
  void (*mixTexels555)(uint16_t* d, const uint32_t* s, size_t n, bool premultiplied);
  // blendOver of the nearest fetch: d[i] over-blended with row[columns[i]].
  void (*blendOverNearest)(uint32_t* d, const uint32_t* row, const int32_t* columns, size_t n);
  // The filtered stretch's composition from four sums per pixel (blue, green,
  // red, alpha, each 0..0xFFFFFF in 16.16): with a = alpha sum >> 16 (0 leaves
  // the pixel), each channel ((dC * (256 - a)) >> 8) + (((sum >> 16) * a) >> 8),
  // alpha dA + (255 - dA) * a / 255.
  void (*composeSums)(uint32_t* d, const int32_t* sums, size_t n);

  // --- The triangle fill's coloured texels ---------------------------------
  // modulateTexels turns fetched texels into weighted ones: the colour
  // factors fa, fr, fg, fb scale the texel as weight = (alpha * fa) >> 8 and
  // each channel ((c << shift) * f >> 8) masked in place, 32-bit products that
  // wrap; with scaleByAlpha the colour is scaled so once more by fa. alpha is
  // the texel's with sampleAlpha (8 or less: the pixel is left, top byte
  // 0xFF out), else 255. Out: min(weight, 240) << 24 | colour.
  // The factors: kTint the colour c itself; from interpolants v (8.16, starting
  // at start and stepping by step per pixel, sums wrapping at 32 bits), with
  // v' = v below zero taken as 0: kShade v' >> 16, kShadeTint (c * v') >> 24.
  // c, start and step are in a, r, g, b order.
  enum class Factors { kTint, kShade, kShadeTint };
  struct Modulation {
    Factors factors;
    bool sampleAlpha;
    bool scaleByAlpha;
    uint32_t c[4];
    int32_t start[4];
    int32_t step[4];
  };
  void (*modulateTexels)(uint32_t* out, const uint32_t* s, size_t n, const Modulation& m);
  // The mix of the mixTexels kernels for weighted texels: top byte 255 leaves
  // the pixel, 240 to 254 stores, below 240 mixes at that weight (0 included).
  void (*mixWeighted888)(uint32_t* d, const uint32_t* s, size_t n, bool premultiplied);
  void (*mixWeighted8888)(uint32_t* d, const uint32_t* s, size_t n, bool premultiplied);
  void (*mixWeighted565)(uint16_t* d, const uint32_t* s, size_t n, bool premultiplied);
  void (*mixWeighted555)(uint16_t* d, const uint32_t* s, size_t n, bool premultiplied);
  // The triangle fill's vertex colours: interpolants a, r, g, b (8.16, from
  // start stepping by step per pixel, sums wrapping at 32 bits; r, g, b below
  // zero taken as 0). Alpha (signed) 8.0 or less leaves the pixel, above 240.0
  // stores the integer parts opaque; between, k = alpha >> 16 mixes:
  // 0x888 each channel floor(c * k / 256) + floor(dC * (255 - k) / 256),
  // alpha 0xFF;
  // 0x8888 the mix of mixTexels8888 at a = k with the source terms
  // (r * k) >> 24, ((g >> 8) * k) >> 16, ((b >> 16) * k) >> 8 (32-bit
  // products that wrap);
  // 5-6-5 and 5-5-5 the packed source (((r & 0xFF0000) | (b >> 16)) * k >> 8
  // masked 0xFF00FF, ((g & 0xFF0000) * k >> 16) masked 0xFF00) plus the
  // destination term of mixTexels565 and mixTexels555; the store packs the
  // interpolants' top bits.
  void (*shade888)(uint32_t* d, size_t n, const int32_t* start, const int32_t* step);
  void (*shade8888)(uint32_t* d, size_t n, const int32_t* start, const int32_t* step);
  void (*shade565)(uint16_t* d, size_t n, const int32_t* start, const int32_t* step);
  void (*shade555)(uint16_t* d, size_t n, const int32_t* start, const int32_t* step);
  // The software 3-D device's colour products, each channel rounded:
  // round(x * y / 255) taken as (t + (t >> 8)) >> 8 with t = x * y + 128.
  // out[i] = in[i] x c, alpha too; out may be in.
  void (*modulate)(uint32_t* out, const uint32_t* in, size_t n, uint32_t c);
  // d[i] = d[i] x s[i]; alpha too, or the destination's kept when keepAlpha.
  void (*modulatePixels)(uint32_t* d, const uint32_t* s, size_t n, bool keepAlpha);

  // The filtered stretch's two passes, in 16-bit lanes (sums taken modulo
  // 2^16 and 2^32). weighRows, the vertical pass: out[k] = sum over r < count
  // of byte k of rows[r] (the bytes of n pixels) times weights[r], for each of
  // the 4n bytes.
  void (*weighRows)(uint16_t* out, const uint32_t* const* rows, const uint16_t* weights,
                    size_t count, size_t n);
  // composeColumns, the horizontal pass and the composition: over lanes of
  // four (a pixel's channels), sums[4j + c] = sum over t < taps of
  // in[4 (starts[j] + t) + c] times weights[4 (t n + j) + c] (each below 2^24;
  // taps is even), composed into d[j] as composeSums does. Null starts stand
  // for starts[j] = 2j.
  void (*composeColumns)(uint32_t* d, const uint16_t* in, const int32_t* starts,
                         const uint16_t* weights, size_t taps, size_t n);
};

// kAvx512 is the AVX2 code built for processors with AVX-512 (F, VL, BW).
enum class Form { kScalar, kSse2, kAvx2, kAvx512 };

// The fastest form this processor runs, chosen once.
const Table& Best();

// The copy kernel of every form: memcpy where the runs lie apart, memmove
// where they overlap (a blit within one image). Under AddressSanitizer
// memmove copies byte by byte, which was a fifth of a played test's time.
void CopyPixels(uint32_t* d, const uint32_t* s, size_t n);

// A form's table, or null when the processor cannot run it.
const Table* ForForm(Form form);

}  // namespace Quib::SpanKernels
