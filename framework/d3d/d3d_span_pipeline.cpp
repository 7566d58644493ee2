/*
 * Draws one horizontal span of pixels for the software 3-D device, in chunks of at most 256. For
 * each chunk the source colours are fetched or generated, modulated by the flat or Gouraud colour,
 * and blended into the target by the span kernels. A 16-bit target is unpacked to 32 bits before
 * this and packed again afterwards, while a 32-bit one is blended in place. Source and unpacked
 * pixels live in one scratch buffer per thread, which holds nothing of use between chunks.
 */
#include "framework/d3d/d3d_span_pipeline.h"

#include <algorithm>

namespace Quib {

namespace {

using platform::d3d::BlendMode;
using platform::d3d::Span;
using platform::d3d::SpanSetup;
using platform::d3d::TargetFormat;

constexpr int kChunk = 256;

// The pixels of a chunk in work. Kept out of the frame: a span is often a
// few pixels, and a frame holding these buffers costs more to set up (under
// AddressSanitizer, their guard zones) than the pixels take.
struct ChunkScratch {
  uint32_t src[kChunk];
  uint32_t dst[kChunk];
  uint32_t colours[kChunk];
};
// One per thread, so spans drawn on different threads do not overwrite each other's pixels.
thread_local ChunkScratch chunk_scratch;

// The upper bound must not be negative, so a texture needs at least one texel each way.
inline int32_t Clamp(int64_t v, int32_t hi) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi));
}

// Bilinear mix of a and b by f/256, per channel, two channels at a time.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  // The weights add up to 256, so a channel's sum is at most 255 * 256 and cannot carry into the
  // next one. With a = 100, b = 200 and f = 64 the result is (100 * 192 + 200 * 64) / 256 = 125.
  const uint32_t g = 256 - f;
  const uint32_t rb = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
  // Alpha and green are shifted down before the product, which leaves the results already in their
  // final bytes.
  const uint32_t ag = (((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f) & 0xFF00FF00u;
  return rb | ag;
}

// Texture positions of pixel i, kept in 64 bits so long spans cannot wrap.
struct Walker {
  int64_t u, v, du, dv;
  Walker(const Span& s, int offset)
      : u(s.u + int64_t{s.du} * offset), v(s.v + int64_t{s.dv} * offset), du(s.du), dv(s.dv) {}
};

void FetchPoint(uint32_t* out, const SpanSetup& st, Walker& w, int n) {
  const int32_t wMax = st.texWidth - 1, hMax = st.texHeight - 1;
  const uint32_t* tex = st.texels;
  // With v constant the row is looked up and clamped once for the whole run.
  if (w.dv == 0) {
    const uint32_t* row = tex + static_cast<ptrdiff_t>(Clamp(w.v >> 16, hMax)) * st.texWidth;
    for (int i = 0; i < n; ++i, w.u += w.du) out[i] = row[Clamp(w.u >> 16, wMax)] | st.texelOr;
    w.v += w.dv * n;
    return;
  }
  for (int i = 0; i < n; ++i, w.u += w.du, w.v += w.dv)
    out[i] =
        tex[static_cast<ptrdiff_t>(Clamp(w.v >> 16, hMax)) * st.texWidth + Clamp(w.u >> 16, wMax)] |
        st.texelOr;
}

void FetchBilinear(uint32_t* out, const SpanSetup& st, Walker& w, int n) {
  const int32_t wMax = st.texWidth - 1, hMax = st.texHeight - 1;
  const uint32_t* tex = st.texels;
  for (int i = 0; i < n; ++i, w.u += w.du, w.v += w.dv) {
    // Positions are 16.16 and texel centres lie at one half, so half a texel is taken off. u =
    // 0x8000 gives texel 0 alone, and u = 0x10000 gives texels 0 and 1 mixed by 128/256.
    const int64_t su = w.u - 0x8000, sv = w.v - 0x8000;
    const int64_t x = su >> 16, y = sv >> 16;
    const uint32_t fx = static_cast<uint32_t>(su >> 8) & 0xFF;
    const uint32_t fy = static_cast<uint32_t>(sv >> 8) & 0xFF;
    // Left of the first centre x is -1 and both neighbours clamp to texel 0, so the fraction no
    // longer matters and the edge colour is repeated.
    const int32_t x0 = Clamp(x, wMax), x1 = Clamp(x + 1, wMax);
    const uint32_t* r0 = tex + static_cast<ptrdiff_t>(Clamp(y, hMax)) * st.texWidth;
    const uint32_t* r1 = tex + static_cast<ptrdiff_t>(Clamp(y + 1, hMax)) * st.texWidth;
    const uint32_t top = Lerp(r0[x0], r0[x1], fx), bottom = Lerp(r1[x0], r1[x1], fx);
    out[i] = Lerp(top, bottom, fy) | st.texelOr;
  }
}

// The Gouraud colours of n pixels, each channel clamped to 0..255, stepping
// the 16.16 sums along.
void WalkColours(uint32_t* out, int n, const Span& span, int32_t& a, int32_t& r, int32_t& g,
                 int32_t& b) {
  for (int i = 0; i < n; ++i) {
    out[i] = (static_cast<uint32_t>(std::clamp(a >> 16, 0, 255)) << 24) |
             (static_cast<uint32_t>(std::clamp(r >> 16, 0, 255)) << 16) |
             (static_cast<uint32_t>(std::clamp(g >> 16, 0, 255)) << 8) |
             static_cast<uint32_t>(std::clamp(b >> 16, 0, 255));
    // The sums go on unclamped and belong to the caller, so the next chunk continues where this
    // one stopped.
    a += span.da, r += span.dr, g += span.dg, b += span.db;
  }
}

}  // namespace

D3DSpanPipeline& D3DSpanPipeline::Shared() {
  static D3DSpanPipeline pipeline;
  return pipeline;
}

void D3DSpanPipeline::DrawSpan(const SpanSetup& st, const platform::d3d::Span& span) {
  const bool textured = st.texels != nullptr;
  // Modulating by full white changes nothing, so that step can be left out.
  const bool white = !span.gouraud && span.color == 0xFFFFFFFFu;
  // Lets the blends below take their shorter forms. A Gouraud span counts only if its alpha starts
  // at 255 or more and does not change along the span.
  const bool sourceOpaque =
      (textured ? st.textureOpaque : true) &&
      (span.gouraud ? (span.a >> 16) >= 255 && span.da == 0 : (span.color >> 24) == 255);
  const bool packed = st.format != TargetFormat::kRgb32;
  ChunkScratch& scratch = chunk_scratch;
  uint32_t* const src = scratch.src;
  uint32_t* const dst = scratch.dst;
  int32_t a = span.a, r = span.r, g = span.g, b = span.b;

  for (int done = 0; done < span.count; done += kChunk) {
    const int n = std::min(kChunk, span.count - done);
    uint32_t* d;
    if (packed) {
      const auto* p = reinterpret_cast<const uint16_t*>(span.dest) + done;
      if (st.format == TargetFormat::kRgb565)
        k_.unpack565(dst, p, static_cast<size_t>(n));
      else
        k_.unpack555(dst, p, static_cast<size_t>(n));
      d = dst;
    } else {
      d = reinterpret_cast<uint32_t*>(span.dest) + done;
    }

    const uint32_t* s = src;
    if (textured) {
      // Texture positions are worked out anew from the span's start for each chunk, unlike the
      // Gouraud sums, which carry over.
      Walker w(span, done);
      const int32_t col = static_cast<int32_t>(w.u >> 16);
      const int32_t row = static_cast<int32_t>(w.v >> 16);
      // Reading the texture directly skips clamping and texelOr, so the whole chunk must lie
      // inside the row and texelOr must be zero. With 64 texels a row, col 60 and n = 8 would end
      // at 68 and goes through FetchPoint instead.
      const bool rowRun = !st.linear && w.du == 0x10000 && w.dv == 0 && st.texelOr == 0 &&
                          col >= 0 && col + n <= st.texWidth && row >= 0 && row < st.texHeight;
      if (rowRun && (white || !span.gouraud)) {
        // One texel per pixel along a row: the texture row is the source.
        s = st.texels + static_cast<ptrdiff_t>(row) * st.texWidth + col;
        if (!white) {
          // The product goes to the scratch buffer, because s still points into the texture.
          k_.modulate(src, s, static_cast<size_t>(n), span.color);
          s = src;
        }
      } else {
        if (st.linear)
          FetchBilinear(src, st, w, n);
        else
          FetchPoint(src, st, w, n);
        if (span.gouraud) {
          WalkColours(scratch.colours, n, span, a, r, g, b);
          k_.modulatePixels(src, scratch.colours, static_cast<size_t>(n), false);
        } else if (!white) {
          k_.modulate(src, src, static_cast<size_t>(n), span.color);
        }
      }
    } else if (span.gouraud) {
      WalkColours(src, n, span, a, r, g, b);
    } else {
      const uint32_t c = span.color;
      // A flat colour that hides the target is filled straight in; the null s tells the blend
      // below that the chunk is finished.
      if (st.blend == BlendMode::kReplace || (st.blend == BlendMode::kOver && (c >> 24) == 255)) {
        k_.fill(d, c, static_cast<size_t>(n));
        s = nullptr;
      } else if (st.blend == BlendMode::kOver && (c >> 24) == 0) {
        // Fully transparent under this blend: the target keeps its pixels.
        s = nullptr;
      } else {
        k_.fill(src, c, static_cast<size_t>(n));
      }
    }

    if (s != nullptr) {
      const auto count = static_cast<size_t>(n);
      switch (st.blend) {
        case BlendMode::kReplace:
          k_.copy(d, s, count);
          break;
        case BlendMode::kOver:
          // Every source pixel opaque: the blend is a copy.
          if (sourceOpaque)
            k_.copy(d, s, count);
          else
            k_.blendOpaque(d, s, count);
          break;
        case BlendMode::kAdd:
          // An opaque source is added whole. Weighted by 255/256, a channel of 200 would add only
          // 199.
          if (sourceOpaque)
            k_.add(d, s, count);
          else
            k_.addAlpha(d, s, count);
          break;
        case BlendMode::kMultiply:
          k_.modulatePixels(d, s, count, true);
          break;
      }
    }

    // In a packed format d was the scratch copy, so nothing has reached the target until now.
    if (packed) {
      auto* p = reinterpret_cast<uint16_t*>(span.dest) + done;
      if (st.format == TargetFormat::kRgb565)
        k_.pack565(p, dst, static_cast<size_t>(n));
      else
        k_.pack555(p, dst, static_cast<size_t>(n));
    }
  }
}

}  // namespace Quib
