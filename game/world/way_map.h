#pragma once
// The farm field's walk grid: nodes one cell apart, each with the number of
// things that block it, and the shortest routes between free nodes.

#include <cstdint>
#include <map>
#include <vector>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class WayMap {
 public:
  struct NodeIndex {
    int column = 0;
    int row = 0;
    friend bool operator==(const NodeIndex&, const NodeIndex&) = default;
  };
  using Cell = NodeIndex;
  // A route, first node first.
  using Path = std::vector<NodeIndex>;

  // An empty grid: every operation does nothing, add_object answers -1.
  WayMap() = default;

  // A grid over width x height pixels with nodes every cell_width x
  // cell_height pixels, on both edges included; all free, object ids from 0.
  // Sizes that give no grid leave it empty.
  void resize(int width, int height, int cell_width, int cell_height);

  // One block more (less) on every node inside the rectangle, edges included.
  void mark_rect(const math::Point2<int>& position, const math::Dimensions2<int>& size);
  void unmark_rect(const math::Point2<int>& position, const math::Dimensions2<int>& size);

  // Blocks the square of nodes within radius / (larger cell side) of the
  // point's node; answers the id that takes the blocks off again.
  int add_object(const math::Point2<int>& position, int radius);
  void remove_object(int id);

  bool is_free(int column, int row) const;
  // Whether the whole square add_object would block there is inside and free.
  bool is_area_free(int column, int row, int radius) const;
  // The first free node at distance 0, 1, ... up to `distance`, trying at each
  // distance below, left, right, above, then the four diagonals.
  bool find_free_cell_near(const NodeIndex& cell, int distance, NodeIndex& out) const;

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cell_width() const { return cell_width_; }
  int cell_height() const { return cell_height_; }
  // The node's block count; 0 outside the grid.
  int block_count(int column, int row) const;

  math::Point2<int> cell_to_point(int column, int row) const;
  NodeIndex point_to_cell(float x, float y) const;

  // Breadth-first over the 8 neighbours, each step costing 1; among routes
  // of equal length a fixed neighbour order decides. False (and `out`
  // empty) when either end is blocked or the goal cannot be reached.
  static bool find_path(Path& out, const WayMap& grid, const NodeIndex& from, const NodeIndex& to);

  void write(io::OStream& out) const;
  // A record whose sizes disagree with its cells, or whose objects lie
  // outside them, fails the stream and leaves the grid empty.
  void read(io::IStream& in);

 private:
  void add_to_rect_(const math::Point2<int>& position, const math::Dimensions2<int>& size, int delta);
  // Adds to one node's block count, held within what a record may hold.
  void add_to_node_(int column, int row, int delta);
  bool inside_(int column, int row) const {
    return column >= 0 && row >= 0 && column < columns_ && row < rows_;
  }
  bool consistent_() const;

  std::vector<std::vector<std::int32_t>> cells_;
  std::int32_t next_object_id_ = 0;
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::int32_t cell_width_ = 0;
  std::int32_t cell_height_ = 0;
  std::map<std::int32_t, std::vector<NodeIndex>> objects_;
};

// A random cell within `half` cells of the point's cell that has room for an
// object of that size; false when none has.
bool find_free_cell_in_square(const WayMap& grid, const math::Point2<int>& point, int size,
                              int half, WayMap::NodeIndex& out);

}  // namespace orvan::velmora
