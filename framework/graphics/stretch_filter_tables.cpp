#include "framework/graphics/stretch_filter_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/graphics/memory_image_pixels.h"

namespace Quib {

using pixels::TruncToInt;

namespace {

constexpr size_t kKeptBytes = size_t{32} << 20;

using Share = StretchFilterTables::Share;

// Shrinking at ratio r: source i of count (from first) covers the cells N =
// r i + (first - origin) r + 1 to N + r, wholly within one cell or split
// between two, weights in 1/unit; destination j is cell j + 1, and only
// destinations [lo, hi) take shares. N + r is positive, so truncating it is
// flooring it.
void AddShrinkingShares(std::vector<Share>& shares, int count, int first, double origin, double r,
                        int unit, int lo, int hi) {
  for (int i = 0; i < count; ++i) {
    const double n = r * i + (first - origin) * r + 1;
    const int cellA = TruncToInt(n);
    const int cellB = TruncToInt(n + r);
    const bool whole = cellA == cellB;
    const int weightA = whole ? TruncToInt(r * unit) : TruncToInt((cellB - n) * unit);
    if (cellA - 1 >= lo && cellA - 1 < hi) shares.push_back({cellA - 1 - lo, first + i, weightA});
    if (!whole && cellB - 1 >= lo && cellB - 1 < hi)
      shares.push_back({cellB - 1 - lo, first + i, TruncToInt((n + r - cellB) * unit)});
  }
}

}  // namespace

void StretchFilterTables::Band::Build(const std::vector<Share>& shares, int outputs) {
  first.assign(static_cast<size_t>(outputs), INT_MAX);
  std::vector<int>& last = last_;
  last.assign(static_cast<size_t>(outputs), INT_MIN);
  lowest = INT_MAX;
  highest = INT_MIN;
  for (const Share& s : shares) {
    first[s.output] = std::min(first[s.output], s.source);
    last[s.output] = std::max(last[s.output], s.source);
    lowest = std::min(lowest, s.source);
    highest = std::max(highest, s.source);
  }
  taps = 0;
  if (shares.empty()) {
    lowest = 0;
    highest = -1;
  }
  for (int o = 0; o < outputs; ++o) {
    if (first[o] == INT_MAX)
      first[o] = lowest;  // nothing added: no weights
    else
      taps = std::max(taps, last[o] - first[o] + 1);
  }
  weights.assign(static_cast<size_t>(outputs) * taps, 0);
  for (const Share& s : shares)
    weights[static_cast<size_t>(s.output) * taps + (s.source - first[s.output])] += s.weight;
}

void StretchFilterTables::Prepare(const StretchWindow& w) {
  if (valid_ && w == window_) return;
  window_ = w;
  valid_ = true;
  BuildAcross(w);
  BuildDown(w);
}
void StretchFilterTables::Trim() {
  if (columnWeights.capacity() * 2 > kKeptBytes ||
      shares_.capacity() * sizeof(Share) > kKeptBytes) {
    valid_ = false;
    std::vector<uint16_t>().swap(columnWeights);
    std::vector<Share>().swap(shares_);
  }
  if (starts.capacity() * sizeof(int32_t) > kKeptBytes) std::vector<int32_t>().swap(starts);
}

void StretchFilterTables::BuildAcross(const StretchWindow& w) {
  const Rect& c = w.c;
  const RectD& s = w.s;
  shares_.clear();
  // A destination column (row) j is cell (row) j + 1 of the grids the sums
  // are described in; weights are in 1/257 across and 1/256 down.
  if (c.width <= s.width) {
    AddShrinkingShares(shares_, w.columns, w.left, s.x, c.width / s.width, 257, w.j0, w.j1);
  } else {
    // Enlarging: each cell mixes two neighbours, the edge pixel standing in
    // for the one past the image's edge.
    const double k = c.width == 1 ? s.width / c.width : (s.width - 1) / (c.width - 1);
    for (int j = w.j0; j < w.j1; ++j) {
      const double pos = j * k + s.x;
      const double whole = std::floor(pos);
      const int col = TruncToInt(whole);
      const int weightA = TruncToInt((1 - (pos - whole)) * 257);
      shares_.push_back({j - w.j0, std::clamp(col, 0, w.W - 1), weightA});
      shares_.push_back({j - w.j0, std::clamp(col + 1, 0, w.W - 1), 257 - weightA});
    }
  }
  std::erase_if(shares_, [](const Share& sh) { return sh.weight == 0; });
  const int n = w.j1 - w.j0;
  across.Build(shares_, n);
  if (across.taps == 0) return;

  // Taps in pairs, each weight once per lane.
  taps = static_cast<size_t>(across.taps + 1) & ~size_t{1};
  starts.resize(static_cast<size_t>(n));
  columnWeights.assign(static_cast<size_t>(n) * taps * 4, 0);
  for (int j = 0; j < n; ++j) {
    starts[j] = across.first[j] - across.lowest;
    const int begin = j / kPieceCells * kPieceCells;
    const int cellsInPiece = std::min(n - begin, kPieceCells);
    uint16_t* pieceWeights = &columnWeights[static_cast<size_t>(begin) * taps * 4];
    for (int t = 0; t < across.taps; ++t)
      std::fill_n(pieceWeights + (static_cast<size_t>(t) * cellsInPiece + (j - begin)) * 4, 4,
                  static_cast<uint16_t>(across.weights[static_cast<size_t>(j) * across.taps + t]));
  }
  // The last pair of taps may reach past the columns read (zeros there).
  span = static_cast<size_t>(across.highest - across.lowest + 1);
  // Each destination row is drawn in pieces of a few cells, the vertical
  // pass of the columns a piece reads just before its horizontal pass, so
  // that reading the source goes on while sums are composed.
  pieces.clear();
  for (int from = 0; from < n; from += kPieceCells) {
    Piece piece{from, std::min(n, from + kPieceCells), INT_MAX, INT_MIN, true};
    for (int j = piece.begin; j < piece.end; ++j) {
      piece.low = std::min(piece.low, starts[j]);
      piece.high = std::max(piece.high, starts[j] + across.taps - 1);
      piece.pairs = piece.pairs && starts[j] == starts[piece.begin] + 2 * (j - piece.begin);
    }
    piece.high = std::min(piece.high, across.highest - across.lowest);
    pieces.push_back(piece);
  }
}

void StretchFilterTables::BuildDown(const StretchWindow& w) {
  const Rect& c = w.c;
  const RectD& s = w.s;
  shares_.clear();
  if (c.height <= s.height) {
    AddShrinkingShares(shares_, w.rows, w.top, s.y, c.height / s.height, 256, w.i0, w.i1);
  } else {
    const double step = c.height == 1 ? s.height / c.height : (s.height - 1) / (c.height - 1);
    const double startFraction = s.y - std::floor(s.y);
    for (int i = w.i0; i < w.i1; ++i) {
      const double t = i * step + startFraction;
      const double whole = std::floor(t);
      const int weightA = TruncToInt((1 - (t - whole)) * 256);
      const int rowA = std::clamp(TruncToInt(whole), 0, w.rows - 1);
      const int rowB = std::min(rowA + 1, w.rows - 1);  // the bottom row twice at the edge
      shares_.push_back({i - w.i0, w.top + rowA, weightA});
      shares_.push_back({i - w.i0, w.top + rowB, 256 - weightA});
    }
  }
  // A row's weights add up to 256 at most (its share of one destination
  // row), so each vertical sum of bytes fits 16 bits.
  std::erase_if(shares_, [](const Share& sh) { return sh.weight == 0; });
  down.Build(shares_, w.i1 - w.i0);
}

}  // namespace Quib
