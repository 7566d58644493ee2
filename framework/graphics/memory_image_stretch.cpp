// Stretched blits of the software image: clipping of the source rectangle to
// the visible part of the destination, the nearest-pixel routine and the
// separable two-pass filtered routine.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/span_kernels.h"
#include "framework/graphics/stretch_filter_tables.h"

namespace Quib {

using namespace pixels;

namespace {

// Cuts the source by the same share as the clip cuts the destination. Source (2,1,10,10) drawn to
// (0,0,20,20) with clip (0,0,15,20) has kx = 0.5 and gives (2,1,7.5,10), or (4.5,1,7.5,10) when
// mirrored. The outputs are written just before returning true, so a false result leaves them as
// they were.
bool StretchSpansAt(const Rect& src, const Rect& clip, const Rect& dest, bool mirrored,
                    RectD& srcOut, Rect& destOut) {
  // A destination without extent has no scale.
  if (dest.width <= 0 || dest.height <= 0) return false;
  const Rect c = dest.Intersect(clip);
  const double kx = static_cast<double>(src.width) / dest.width;
  const double ky = static_cast<double>(src.height) / dest.height;
  // A mirrored draw shows the left of the source at the right of the destination, so what the clip
  // hides on the right is cut from the source's left. The leading 0.0 makes the sums double, so
  // large int coordinates cannot overflow.
  const double cutLeft =
      mirrored ? (0.0 + dest.x + dest.width) - (0.0 + c.x + c.width) : 0.0 + c.x - dest.x;
  // Written as the full size plus a correction: with nothing clipped the correction is zero and
  // the source size comes out exact, without rounding from kx.
  const RectD s(src.x + cutLeft * kx, src.y + (0.0 + c.y - dest.y) * ky,
                src.width + kx * (0.0 + c.width - dest.width),
                src.height + ky * (0.0 + c.height - dest.height));
  // Negated so that a NaN size is refused together with zero and negative ones.
  if (!(s.width > 0 && s.height > 0)) return false;
  srcOut = s;
  destOut = c;
  return true;
}

// The two stretch routines can be called with any RectD, so they test it themselves before
// deriving steps and pixel positions from it.
bool UsableSourceRect(const RectD& s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.width) &&
         std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

// 32 MiB for each vector, counted in bytes of capacity and not of elements in use.
constexpr size_t kKeptScratchBytes = size_t{32} << 20;

// Lets go of a scratch vector that has grown very large.
template <typename T>
void TrimScratch(std::vector<T>& v) {
  // Swapping with an empty temporary releases the storage; clear() would keep the capacity. The
  // contents are lost, so call it after the last use.
  if (v.capacity() * sizeof(T) > kKeptScratchBytes) std::vector<T>().swap(v);
}

// One vector per thread, so draws on different threads do not share it. It still holds the columns
// of the previous call until resized and refilled.
std::vector<int32_t>& NearestColumns() {
  thread_local std::vector<int32_t> columns;
  return columns;
}

// Scratch of the filtered stretch, kept between calls so that a draw does not
// allocate once it has grown, and the last tables, which a stretch drawn
// again (a sprite every frame) uses as they are.
struct FilterScratch {
  StretchFilterTables tables;
  std::vector<uint16_t> lanes;
  std::vector<uint32_t> converted;
  // Rebuilt for each destination row. The pointers lead into the source or into converted and mean
  // nothing once the call is over.
  std::vector<const uint32_t*> rowPointers, pieceRows;
  std::vector<uint16_t> rowWeights;

  void Trim() {
    tables.Trim();
    TrimScratch(lanes);
    TrimScratch(converted);
  }
};

FilterScratch& TheFilterScratch() {
  thread_local FilterScratch scratch;
  return scratch;
}

}  // namespace

bool MemoryImage::StretchSpans(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                               RectD& srcOut, Rect& destOut) {
  return StretchSpansAt(srcRect, clip, destRect, false, srcOut, destOut);
}

bool MemoryImage::StretchSpansMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                                       RectD& srcOut, Rect& destOut) {
  return StretchSpansAt(srcRect, clip, destRect, true, srcOut, destOut);
}

// Clips in whole pixels, then hands the visible rectangle c and its fractional source s to one of
// the two routines. The source is marked as drawn before the checks, so even a refused rectangle
// leaves that mark.
void MemoryImage::BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect,
                                const Rect& clip, const Color& color, int drawMode, bool fast) {
  if (src == nullptr) return;
  src->drawn = true;
  auto* source = dynamic_cast<MemoryImage*>(src);
  if (source == nullptr || !SourceRectInside(source, srcRect)) return;
  RectD s;
  Rect c;
  if (!StretchSpans(srcRect, clip.Intersect(Bounds(this)), destRect, s, c)) return;
  if (fast)
    StretchFast(source, c, s, color, drawMode);
  else
    StretchFiltered(source, c, s, color, drawMode);
}

// Steps through the source at s.width / c.width and s.height / c.height and takes the pixel each
// position truncates to. Any colour but opaque white draws nothing, though the source is marked as
// drawn.
void MemoryImage::StretchFast(MemoryImage* source, const Rect& c, const RectD& s,
                              const Color& color, int) {
  if (source == nullptr) return;
  source->drawn = true;
  if (!IsOpaqueWhite(color)) return;
  uint32_t* dest = GetBits();
  if (PixelCount() == 0 || source->PixelCount() == 0 || c.width <= 0 || c.height <= 0 ||
      !UsableSourceRect(s))
    return;
  const SourcePixels pixels(source);
  const int lastCol = source->width - 1, lastRow = source->height - 1;
  const double stepY = s.height / c.height;
  const double stepX = s.width / c.width;
  // Columns of the destination that lie inside it.
  const int j0 = static_cast<int>(std::clamp<long long>(-static_cast<long long>(c.x), 0, c.width));
  // With c.x = -3, c.width = 5 and width = 12, j0 is 3 and j1 is 5. The lower bound j0 keeps the
  // difference from going negative when c lies wholly outside.
  const int j1 = static_cast<int>(std::clamp<long long>(0LL + width - c.x, j0, c.width));
  // Every row samples the same columns.
  std::vector<int32_t>& columns = NearestColumns();
  columns.resize(static_cast<size_t>(j1 - j0));
  double sx = s.x;
  // Starts at 0 and not at j0, so sx collects the same rounding as in an unclipped draw and the
  // picture does not shift at the image's edge.
  for (int j = 0; j < j1; ++j, sx += stepX)
    if (j >= j0) columns[j - j0] = std::clamp(TruncToInt(sx), 0, lastCol);
  const SpanKernels::Table& k = SpanKernels::Best();
  constexpr int kPiece = 256;
  uint32_t fetched[kPiece];
  double sy = s.y;
  for (int i = 0; i < c.height; ++i, sy += stepY) {
    const long long destY = 0LL + c.y + i;
    // The loop header still advances sy for a skipped row, which keeps the later rows on their
    // source positions.
    if (destY < 0 || destY >= height) continue;
    const int row = std::clamp(TruncToInt(sy), 0, lastRow);
    uint32_t* d = dest + destY * width + c.x + j0;
    const uint32_t* srcRow = pixels.Row(row);
    for (int done = 0; done < j1 - j0; done += kPiece) {
      const int n = std::min(kPiece, j1 - j0 - done);
      // Without a row of 32-bit pixels to point at, the colours are fetched one by one into the
      // stack buffer, at most kPiece at a time.
      if (srcRow != nullptr) {
        k.blendOverNearest(d + done, srcRow, columns.data() + done, static_cast<size_t>(n));
        continue;
      }
      for (int m = 0; m < n; ++m) fetched[m] = pixels.At(columns[done + m], row);
      k.blendOver(d + done, fetched, static_cast<size_t>(n));
    }
  }
  TrimScratch(columns);
  MarkBitsChanged();
}

// For each destination row, first sums the weighted source rows into 16-bit lanes, then weighs
// those lanes across into pixels. Neither the colour nor the draw mode has any effect here.
void MemoryImage::StretchFiltered(MemoryImage* source, const Rect& c, const RectD& s, const Color&,
                                  int) {
  if (source == nullptr) return;
  source->drawn = true;
  uint32_t* dest = GetBits();
  if (PixelCount() == 0 || source->PixelCount() == 0 || c.width <= 0 || c.height <= 0 ||
      !UsableSourceRect(s))
    return;
  const int W = source->width, H = source->height;
  // The source window: whole pixels touched by the source rectangle.
  const int left = std::max(FloorToInt(s.x), 0);
  const int top = std::max(FloorToInt(s.y), 0);
  // With s.x = 2.5 and s.width = 5, left is 2 and the ceiling of 5.5 gives 6 columns, 2 to 7. The
  // count then stops at the image's edge.
  const int columns =
      static_cast<int>(std::min<long long>(CeilToInt(s.x - left + s.width), 0LL + W - left));
  const int rows =
      static_cast<int>(std::min<long long>(CeilToInt(s.y - top + s.height), 0LL + H - top));
  if (columns < 1 || rows < 1) return;

  // The destination columns and rows inside this image.
  const int j0 = static_cast<int>(std::clamp<long long>(-static_cast<long long>(c.x), 0, c.width));
  const int j1 = static_cast<int>(std::clamp<long long>(0LL + width - c.x, j0, c.width));
  const int i0 = static_cast<int>(std::clamp<long long>(-static_cast<long long>(c.y), 0, c.height));
  const int i1 = static_cast<int>(std::clamp<long long>(0LL + height - c.y, i0, c.height));
  FilterScratch& scratch = TheFilterScratch();
  StretchFilterTables& tables = scratch.tables;
  tables.Prepare({c, s, W, left, top, columns, rows, j0, j1, i0, i1});
  const StretchFilterTables::Band& across = tables.across;
  const StretchFilterTables::Band& down = tables.down;
  if (across.taps > 0 && down.taps > 0) {
    const size_t span = tables.span, taps = tables.taps;
    scratch.lanes.assign((span + taps) * 4, 0);
    const SourcePixels pixels(source);
    const SpanKernels::Table& kernels = SpanKernels::Best();
    for (int i = 0; i < i1 - i0; ++i) {
      scratch.rowPointers.clear();
      scratch.rowWeights.clear();
      for (int t = 0; t < down.taps; ++t) {
        const int weight = down.weights[static_cast<size_t>(i) * down.taps + t];
        // Skipped rows get neither pointer nor weight, so the two lists stay in step.
        if (weight == 0) continue;
        const int y = down.first[i] + t;
        if (pixels.Palettized()) {
          // Through the colour table into a row of its own; pointed at below,
          // once every row is in place.
          const size_t slot = scratch.rowPointers.size();
          // Only grows. Growing may move the storage, so no pointer into it may be taken before
          // the last row is converted.
          scratch.converted.resize(std::max(scratch.converted.size(), (slot + 1) * span));
          for (size_t x = 0; x < span; ++x)
            scratch.converted[slot * span + x] = pixels.At(across.lowest + static_cast<int>(x), y);
          scratch.rowPointers.push_back(nullptr);
        } else {
          // Offset so that index 0 is column across.lowest, the same base as a converted row.
          scratch.rowPointers.push_back(pixels.Row(y) + across.lowest);
        }
        scratch.rowWeights.push_back(static_cast<uint16_t>(weight));
      }
      if (scratch.rowPointers.empty()) continue;
      if (pixels.Palettized()) {
        for (size_t k = 0; k < scratch.rowPointers.size(); ++k)
          scratch.rowPointers[k] = scratch.converted.data() + k * span;
      }
      uint32_t* to = dest + (static_cast<long long>(c.y) + i0 + i) * width + c.x + j0;
      const size_t count = scratch.rowPointers.size();
      scratch.pieceRows.resize(count);
      // Each piece sums just the source columns it needs, low to high inclusive, and writes
      // destination cells begin up to but not including end.
      for (const StretchFilterTables::Piece& piece : tables.pieces) {
        if (piece.low > piece.high) continue;
        for (size_t k = 0; k < count; ++k)
          scratch.pieceRows[k] = scratch.rowPointers[k] + piece.low;
        // The sums land at the lane offset of the piece's own columns, because starts index the
        // lane array as a whole.
        kernels.weighRows(scratch.lanes.data() + 4 * piece.low, scratch.pieceRows.data(),
                          scratch.rowWeights.data(), count,
                          static_cast<size_t>(piece.high - piece.low + 1));
        // Halving and the like: cells side by side need no starts.
        kernels.composeColumns(
            to + piece.begin,
            scratch.lanes.data() + (piece.pairs ? 4 * tables.starts[piece.begin] : 0),
            piece.pairs ? nullptr : tables.starts.data() + piece.begin,
            tables.columnWeights.data() + 4 * piece.begin * taps, taps,
            static_cast<size_t>(piece.end - piece.begin));
      }
    }
  }
  scratch.Trim();
  MarkBitsChanged();
}

}  // namespace Quib
