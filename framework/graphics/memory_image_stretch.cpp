// Stretched blits of the software image: clipping of the source rectangle to
// the visible part of the destination, the nearest-pixel routine and the
// separable two-pass filtered routine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_pixels.h"
#include "framework/graphics/span_kernels.h"

namespace Quib {

using namespace pixels;

namespace {

bool StretchSpansAt(const Rect& src, const Rect& clip, const Rect& dest, bool mirrored,
                    RectD& srcOut, Rect& destOut) {
  // A destination without extent has no scale.
  if (dest.width <= 0 || dest.height <= 0) return false;
  const Rect c = dest.Intersect(clip);
  const double kx = static_cast<double>(src.width) / dest.width;
  const double ky = static_cast<double>(src.height) / dest.height;
  const double cutLeft =
      mirrored ? (0.0 + dest.x + dest.width) - (0.0 + c.x + c.width) : 0.0 + c.x - dest.x;
  const RectD s(src.x + cutLeft * kx, src.y + (0.0 + c.y - dest.y) * ky,
                src.width + kx * (0.0 + c.width - dest.width),
                src.height + ky * (0.0 + c.height - dest.height));
  if (!(s.width > 0 && s.height > 0)) return false;
  srcOut = s;
  destOut = c;
  return true;
}

int FloorToInt(double v) { return TruncToInt(std::floor(v)); }
int CeilToInt(double v) { return TruncToInt(std::ceil(v)); }

bool UsableSourceRect(const RectD& s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.width) &&
         std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

// Scratch grids of the filtered stretch, kept between calls so that a draw
// does not allocate once they have grown; very large ones are let go.
std::vector<int>& FilterScratch() {
  thread_local std::vector<int> scratch;
  return scratch;
}
constexpr size_t kKeptScratchInts = size_t{8} << 20;

// What one source column adds to a grid row (shrinking: a cell's offset in the
// row, -1 when outside) or what a cell takes from (enlarging: a source column).
struct ColumnTerm {
  int cell;
  int weight;
};

std::vector<int32_t>& NearestColumns() {
  thread_local std::vector<int32_t> columns;
  return columns;
}

std::vector<ColumnTerm>& ColumnScratch() {
  thread_local std::vector<ColumnTerm> scratch;
  return scratch;
}

// One cell of a grid: blue, green, red and alpha sums, in the order of the
// pixel's bytes, so that four lanes add a whole pixel at once.
typedef int32_t CellSums __attribute__((vector_size(16)));

inline CellSums LoadCell(const int* cell) {
  CellSums v;
  std::memcpy(&v, cell, sizeof v);
  return v;
}

inline void StoreCell(int* cell, CellSums v) { std::memcpy(cell, &v, sizeof v); }

#if defined(__SSE2__)
typedef __m128i CellRegister;
inline CellRegister ZeroCell() { return _mm_setzero_si128(); }
inline CellRegister WeighPixel(uint32_t p, int weight) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(p));
  const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
  return _mm_madd_epi16(lanes, _mm_set1_epi32(weight & 0xFFFF));
}
inline CellRegister AddCells(CellRegister a, CellRegister b) { return _mm_add_epi32(a, b); }
inline void AddToCell(int* cell, CellRegister v) {
  __m128i* at = reinterpret_cast<__m128i*>(cell);
  _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), v));
}
#else
typedef CellSums CellRegister;
inline CellRegister ZeroCell() { return CellSums{}; }
inline CellRegister WeighPixel(uint32_t p, int weight) {
  const CellSums channels = {static_cast<int32_t>(p & 0xFF), static_cast<int32_t>((p >> 8) & 0xFF),
                             static_cast<int32_t>((p >> 16) & 0xFF), static_cast<int32_t>(p >> 24)};
  return channels * weight;
}
inline CellRegister AddCells(CellRegister a, CellRegister b) { return a + b; }
inline void AddToCell(int* cell, CellRegister v) { StoreCell(cell, LoadCell(cell) + v); }
#endif

inline void AddPixel(int* cell, uint32_t p, int weight) { AddToCell(cell, WeighPixel(p, weight)); }

// Sums of weighted pixels into a row of cells: the current cell and the one
// after it are kept in registers, so that a row whose cells move right (as a
// shrinking row's do) reaches memory once per cell. Any other order still sums
// right, through memory.
template <typename Sink>
class CellAccumulator {
 public:
  CellAccumulator(int rowInts, Sink sink) : end_(rowInts), sink_(sink) {}
  void Add(int cell, uint32_t p, int weight) {
    if (cell == current_) {
      first_ = AddCells(first_, WeighPixel(p, weight));
      return;
    }
    if (cell != current_ + 4) {
      if (cell == current_ + 8) {
        Store(current_, first_);
        first_ = second_;
        current_ += 4;
      } else {
        Flush();
        current_ = cell;
        first_ = WeighPixel(p, weight);
        return;
      }
      second_ = ZeroCell();
    }
    second_ = AddCells(second_, WeighPixel(p, weight));
  }
  void Flush() {
    Store(current_, first_);
    Store(current_ + 4, second_);
    first_ = second_ = ZeroCell();
  }

 private:
  void Store(int cell, CellRegister v) {
    if (cell >= 0 && cell < end_) sink_(cell, v);
  }
  int end_;
  Sink sink_;
  int current_ = -8;
  CellRegister first_ = ZeroCell(), second_ = ZeroCell();
};

// v * weight in each lane (v * weight fits 32 bits).
inline CellSums Weigh(CellRegister v, int weight) {
  CellSums sums;
  std::memcpy(&sums, &v, sizeof sums);
  return sums * weight;
}

// Adds a whole row of cells times weight into another row (count is a
// multiple of 4).
inline void AddRow(int* to, const int* from, int count, int weight) {
  for (int k = 0; k < count; k += 4)
    StoreCell(to + k, LoadCell(to + k) + LoadCell(from + k) * weight);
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
  const int j1 = static_cast<int>(std::clamp<long long>(0LL + width - c.x, j0, c.width));
  // Every row samples the same columns.
  std::vector<int32_t>& columns = NearestColumns();
  columns.resize(static_cast<size_t>(j1 - j0));
  double sx = s.x;
  for (int j = 0; j < j1; ++j, sx += stepX)
    if (j >= j0) columns[j - j0] = std::clamp(TruncToInt(sx), 0, lastCol);
  const SpanKernels::Table& k = SpanKernels::Best();
  constexpr int kPiece = 256;
  uint32_t fetched[kPiece];
  double sy = s.y;
  for (int i = 0; i < c.height; ++i, sy += stepY) {
    const long long destY = 0LL + c.y + i;
    if (destY < 0 || destY >= height) continue;
    const int row = std::clamp(TruncToInt(sy), 0, lastRow);
    uint32_t* d = dest + destY * width + c.x + j0;
    const uint32_t* srcRow = pixels.Row(row);
    for (int done = 0; done < j1 - j0; done += kPiece) {
      const int n = std::min(kPiece, j1 - j0 - done);
      if (srcRow != nullptr) {
        k.blendOverNearest(d + done, srcRow, columns.data() + done, static_cast<size_t>(n));
        continue;
      }
      for (int m = 0; m < n; ++m) fetched[m] = pixels.At(columns[done + m], row);
      k.blendOver(d + done, fetched, static_cast<size_t>(n));
    }
  }
  if (columns.capacity() > kKeptScratchInts) std::vector<int32_t>().swap(columns);
  MarkBitsChanged();
}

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
  const int columns =
      static_cast<int>(std::min<long long>(CeilToInt(s.x - left + s.width), 0LL + W - left));
  const int rows =
      static_cast<int>(std::min<long long>(CeilToInt(s.y - top + s.height), 0LL + H - top));
  if (columns < 1 || rows < 1) return;

  const SourcePixels pixels(source);
  const int cells = c.width + 4;  // cell j + 1 is destination column j
  const int rowInts = cells * 4;
  // Horizontal pass, weights in 1/257: each source column's cells and weights
  // are worked out once, then each grid row is filled in memory order.
  std::vector<ColumnTerm>& terms = ColumnScratch();
  const bool shrinkX = c.width <= s.width;
  if (shrinkX) {
    const double r = c.width / s.width;
    terms.assign(static_cast<size_t>(columns) * 2, ColumnTerm{-1, 0});
    for (int i = 0; i < columns; ++i) {
      const double n = r * i + (left - s.x) * r + 1;
      const int cellA = TruncToInt(n);
      const int cellB = TruncToInt(n + r);
      int weightA, weightB = 0;
      if (cellA == cellB) {
        weightA = TruncToInt(r * 257);
      } else {
        weightA = TruncToInt((cellB - n) * 257);
        weightB = TruncToInt((n + r - cellB) * 257);
      }
      if (cellA >= 0 && cellA < cells) terms[2 * i] = {cellA * 4, weightA};
      if (cellA != cellB && cellB >= 0 && cellB < cells) terms[2 * i + 1] = {cellB * 4, weightB};
    }
  } else {
    const double k = c.width == 1 ? s.width / c.width : (s.width - 1) / (c.width - 1);
    terms.assign(static_cast<size_t>(c.width) * 2, ColumnTerm{});
    for (int j = 0; j < c.width; ++j) {
      const double pos = j * k + s.x;
      const double whole = std::floor(pos);
      const int col = TruncToInt(whole);
      const int weightA = TruncToInt((1 - (pos - whole)) * 257);
      // The right neighbour past the image's edge is the edge pixel again.
      terms[2 * j] = {std::clamp(col, 0, W - 1), weightA};
      terms[2 * j + 1] = {std::clamp(col + 1, 0, W - 1), 257 - weightA};
    }
  }
  // Adds the weighted pixels of source row top + y, shrinking, to the cells
  // of a row: the sink takes each cell's sums once.
  const auto shrinkRow = [&](int y, auto sink) {
    // The cells a row adds to only move right, so the sums of the current
    // cell and the next stay in registers and reach the sink once each.
    const uint32_t* srcRow = pixels.Row(top + y);
    CellAccumulator sums(rowInts, sink);
    for (int i = 0; i < columns; ++i) {
      const uint32_t p = srcRow != nullptr ? srcRow[left + i] : pixels.At(left + i, top + y);
      const ColumnTerm a = terms[2 * i], b = terms[2 * i + 1];
      if (a.cell >= 0) sums.Add(a.cell, p, a.weight);
      if (b.cell >= 0 && b.weight != 0) sums.Add(b.cell, p, b.weight);
    }
    sums.Flush();
  };
  // Fills the zeroed grid row of source row top + y.
  const auto horizontalRow = [&](int y, int* row) {
    if (shrinkX) {
      shrinkRow(y, [row](int cell, CellRegister v) { AddToCell(row + cell, v); });
    } else {
      int* cell = row + 4;
      for (int j = 0; j < c.width; ++j, cell += 4) {
        const ColumnTerm a = terms[2 * j], b = terms[2 * j + 1];
        AddPixel(cell, pixels.At(a.cell, top + y), a.weight);
        AddPixel(cell, pixels.At(b.cell, top + y), b.weight);
      }
    }
  };

  // Composition of destination row i from its row of 16.16 sums.
  const SpanKernels::Table& kernels = SpanKernels::Best();
  const int j0 = static_cast<int>(std::clamp<long long>(-static_cast<long long>(c.x), 0, c.width));
  const int j1 = static_cast<int>(std::clamp<long long>(0LL + width - c.x, j0, c.width));
  const auto composeRow = [&](int i, const int* cell) {
    const long long destY = 0LL + c.y + i;
    if (destY < 0 || destY >= height || j1 <= j0) return;
    kernels.composeSums(dest + destY * width + c.x + j0, cell + 4 * j0,
                        static_cast<size_t>(j1 - j0));
  };

  // Vertical pass, weights in 1/256. Rows of sums are numbered from 0, row
  // i + 1 belonging to destination row i; each is composed as soon as no
  // later source row adds to it, so only a few are kept.
  const int secondCount = c.height + 2;
  const bool shrinkY = c.height <= s.height;
  constexpr int kRing = 4;
  const size_t firstSize = static_cast<size_t>(shrinkY ? 1 : rows) * rowInts;
  std::vector<int>& scratch = FilterScratch();
  scratch.assign(firstSize + static_cast<size_t>(kRing) * rowInts, 0);
  int* first = scratch.data();
  int* second = first + firstSize;
  const auto sums = [&](int row) { return second + static_cast<size_t>(row % kRing) * rowInts; };
  if (shrinkY) {
    // A source row adds to sum rows rowA and rowA + 1 at most, and rowA never
    // decreases: every row below it is finished.
    int finished = 0;
    const auto finishBelow = [&](int limit) {
      for (; finished < limit; ++finished) {
        int* row = sums(finished);
        if (finished >= 1 && finished <= c.height) composeRow(finished - 1, row + 4);
        std::fill(row, row + rowInts, 0);
      }
    };
    const double r = c.height / s.height;
    for (int i = 0; i < rows; ++i) {
      const double n = r * i + (top - s.y) * r + 1;
      const int rowA = TruncToInt(n);
      const int rowB = FloorToInt(n + r);
      const bool whole = rowA == TruncToInt(n + r);
      const bool aInside = rowA >= 0 && rowA < secondCount;
      const bool bInside = !whole && rowB >= 0 && rowB < secondCount;
      if (!aInside && !bInside) continue;
      finishBelow(rowA);
      if (shrinkX) {
        // Both ways shrinking: each cell's row sums go straight into the one
        // or two rows of sums, with no grid row between.
        int* toA = aInside ? sums(rowA) : nullptr;
        int* toB = bInside ? sums(rowB) : nullptr;
        const int weightA = whole ? TruncToInt(r * 256) : TruncToInt((rowB - n) * 256);
        const int weightB = bInside ? TruncToInt((n + r - rowB) * 256) : 0;
        shrinkRow(i, [=](int cell, CellRegister v) {
          if (toA != nullptr) StoreCell(toA + cell, LoadCell(toA + cell) + Weigh(v, weightA));
          if (toB != nullptr) StoreCell(toB + cell, LoadCell(toB + cell) + Weigh(v, weightB));
        });
        continue;
      }
      std::fill(first, first + rowInts, 0);
      horizontalRow(i, first);
      if (whole) {
        AddRow(sums(rowA), first, rowInts, TruncToInt(r * 256));
      } else {
        if (aInside) AddRow(sums(rowA), first, rowInts, TruncToInt((rowB - n) * 256));
        if (bInside) AddRow(sums(rowB), first, rowInts, TruncToInt((n + r - rowB) * 256));
      }
    }
    finishBelow(secondCount);
  } else {
    for (int y = 0; y < rows; ++y) horizontalRow(y, first + static_cast<size_t>(y) * rowInts);
    const double step = c.height == 1 ? s.height / c.height : (s.height - 1) / (c.height - 1);
    const double startFraction = s.y - std::floor(s.y);
    for (int i = 0; i < c.height; ++i) {
      const double t = i * step + startFraction;
      const double whole = std::floor(t);
      const int weightA = TruncToInt((1 - (t - whole)) * 256);
      const int rowA = std::clamp(TruncToInt(whole), 0, rows - 1);
      const int rowB = std::min(rowA + 1, rows - 1);  // the bottom row twice at the edge
      int* to = second;
      std::fill(to, to + rowInts, 0);
      AddRow(to, first + static_cast<size_t>(rowA) * rowInts, rowInts, weightA);
      AddRow(to, first + static_cast<size_t>(rowB) * rowInts, rowInts, 256 - weightA);
      composeRow(i, to + 4);
    }
  }
  if (terms.capacity() > kKeptScratchInts) std::vector<ColumnTerm>().swap(terms);

  if (scratch.capacity() > kKeptScratchInts) std::vector<int>().swap(scratch);
  MarkBitsChanged();
}

}  // namespace Quib
