#pragma once
// The tables of the software image's filtered stretch, laid out for the span
// kernels (weighRows, composeColumns). Internal to the graphics library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/graphics/rect.h"

namespace Quib {

// What a filtered stretch draws: the clipped destination c and source
// rectangle s, the source window (left, top, columns, rows) of an image W
// pixels wide, and the destination columns [j0, j1) and rows [i0, i1) inside
// the destination image.
struct StretchWindow {
  Rect c;
  RectD s;
  int W, left, top, columns, rows;
  int j0, j1, i0, i1;
  bool operator==(const StretchWindow&) const = default;
};

// For each destination column the first vertical sum it reads and the weights
// of its taps; for each destination row its source rows and their weights.
// Each pass sums whole products of bytes and weights, so the two may run in
// either order with the same sums: the vertical pass runs first, once per
// destination row, and the horizontal pass reads its 16-bit sums.
class StretchFilterTables {
 public:
  // What one source column (row) adds to one destination column (row): the
  // output's index, the source's and the weight.
  struct Share {
    int output;
    int source;
    int weight;
  };

  // The shares of a pass as a band: each output reads `taps` consecutive
  // sources from first[output], with weights[output * taps + t] (0 where a
  // source in the band adds nothing); lowest and highest bound every source
  // read.
  struct Band {
    std::vector<int> first;
    std::vector<int> weights;
    int taps = 0;
    int lowest = 0, highest = -1;
    void Build(const std::vector<Share>& shares, int outputs);

   private:
    std::vector<int> last_;
  };

  // Destination cells [begin, end) of a row, drawn together, and the columns
  // [low, high] of the vertical sums they read; pairs when cell j reads from
  // starts[begin] + 2 (j - begin) on.
  struct Piece {
    int begin, end;
    int low, high;
    bool pairs;
  };
  static constexpr int kPieceCells = 128;

  // Builds the tables unless they are those of the last window.
  void Prepare(const StretchWindow& w);
  // Lets go of tables that have grown very large.
  void Trim();

  Band across, down;
  size_t taps = 0;  // across.taps made even
  size_t span = 0;  // vertical sums per row: columns across.lowest to across.highest
  // Per destination column, its first vertical sum from across.lowest.
  std::vector<int32_t> starts;
  // Each weight once per lane, taps in pairs, tap after tap over a piece's cells.
  std::vector<uint16_t> columnWeights;
  std::vector<Piece> pieces;

 private:
  void BuildAcross(const StretchWindow& w);
  void BuildDown(const StretchWindow& w);

  StretchWindow window_{};
  bool valid_ = false;
  std::vector<Share> shares_;
};

}  // namespace Quib
