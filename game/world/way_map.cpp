/*
 * Keeps a block count for each grid node and answers questions about free space and routes from
 * those counts. Rectangles and objects both change counts through add_to_node_, so overlapping
 * blocks stack and come off one at a time; an object also keeps the list of nodes it took, which
 * its removal walks again. A node is free exactly when its count is 0. resize or a successful read
 * has to come first, because until then there are no nodes to mark or search. Much of the code
 * indexes cells_ straight from columns_ and rows_, so read installs a map only after consistent_
 * has accepted it.
 */
#include "game/world/way_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "platform/random.h"

namespace orvan::velmora {

namespace {

// Neighbours in the order that decides between routes of equal length.
constexpr int step_columns[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Paired by index with step_columns. Rows grow downward, so the order is left, up-left, up,
// up-right, right, down-right, down, down-left.
constexpr int step_rows[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Truncation toward zero that stays defined for any float.
int truncate_to_int(double value) {
  // Only NaN differs from itself. The clamp below would let it through, and casting it to int is
  // undefined.
  if (!(value == value)) return 0;
  constexpr double low = std::numeric_limits<int>::min();
  constexpr double high = std::numeric_limits<int>::max();
  // The clamp has to come before the cast, since casting a double outside the int range is
  // undefined too. 1e12 gives 2147483647.
  return static_cast<int>(std::clamp(std::trunc(value), low, high));
}

// The grid's counts: a sequence of columns, each a sequence of 32-bit
// counts, taken a column at a time rather than a count at a time (a field
// holds over a thousand, read on every load).
void read_cells(io::IStream& in, std::vector<std::vector<std::int32_t>>& cells) {
  cells.clear();
  std::uint32_t columns = 0;
  if (!io::container_detail::read_count(in, columns, true)) return;
  // The reservation is capped at 65536 columns, so a damaged count cannot claim a huge block up
  // front. A larger count still works; the vector then grows as columns arrive.
  cells.reserve(std::min<std::uint32_t>(columns, 1 << 16));
  std::string bytes;
  for (std::uint32_t c = 0; c < columns; ++c) {
    std::uint32_t rows = 0;
    if (!io::container_detail::read_count(in, rows, true)) return;
    // The byte count is formed in 64 bits because rows * 4 would wrap in 32 bits from 2^30 rows
    // on. The column is allocated only after its bytes have been read.
    if (!in.read_counted(bytes, std::uint64_t{rows} * 4)) return;
    std::vector<std::int32_t>& column = cells.emplace_back(rows);
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::int32_t& count : column) {
      // Lowest byte first, whatever the machine's own byte order: 1, 1, 0, 0 gives 257. The shifts
      // stay unsigned so that the top byte cannot overflow a signed value.
      count = static_cast<std::int32_t>(std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                                        std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24);
      at += 4;
    }
  }
}

int clamp_to_int(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// More blocks on one node than the field could ever pile up: a damaged record.
constexpr std::int32_t max_block_count = 1 << 20;

// The search's working memory, kept between searches so a search allocates
// nothing once the first one has sized it.
struct SearchScratch {
  // -1 for a blocked or border node, 0 for a free node not reached yet, otherwise the number of
  // nodes on the shortest route from the start.
  std::vector<std::int32_t> dist;
  // Nodes in the order they were reached. Nothing is popped; the search moves an index along
  // instead.
  std::vector<std::ptrdiff_t> queue;
};

}  // namespace

void WayMap::resize(int width, int height, int cell_width, int cell_height) {
  *this = WayMap();
  if (cell_width <= 0 || cell_height <= 0 || width < 0 || height < 0) return;
  // The extra one is the node at coordinate 0: 800 / 25 + 1 = 33 columns, the last at x = 800. If
  // the width is no multiple of the cell, the last node lies short of the edge.
  columns_ = width / cell_width + 1;
  rows_ = height / cell_height + 1;
  cell_width_ = cell_width;
  cell_height_ = cell_height;
  cells_.assign(columns_, std::vector<std::int32_t>(rows_, 0));
}

void WayMap::mark_rect(const math::Point2<int>& position, const math::Dimensions2<int>& size) {
  add_to_rect_(position, size, 1);
}

// Nothing records which rectangles were marked, so the caller has to pass the same position and
// size as to mark_rect.
void WayMap::unmark_rect(const math::Point2<int>& position, const math::Dimensions2<int>& size) {
  add_to_rect_(position, size, -1);
}

void WayMap::add_to_rect_(const math::Point2<int>& position, const math::Dimensions2<int>& size,
                          int delta) {
  if (columns_ <= 0 || rows_ <= 0) return;
  // The start rounds up to the first node at or past the edge: x = 1 with cells of 25 starts at
  // column 1, x = 25 also at column 1.
  const int c0 = std::max(
      0, truncate_to_int(std::ceil(static_cast<float>(position.x()) / static_cast<float>(cell_width_))));
  const int r0 = std::max(0, truncate_to_int(std::ceil(static_cast<float>(position.y()) /
                                                       static_cast<float>(cell_height_))));
  // The end rounds down to the last node reached: 1 + 49 = 50 gives column 2. The sum is taken in
  // long long so that a large position plus size cannot overflow.
  const int c1 = std::min(
      columns_ - 1, clamp_to_int((static_cast<long long>(position.x()) + size.width()) / cell_width_));
  const int r1 = std::min(
      rows_ - 1, clamp_to_int((static_cast<long long>(position.y()) + size.height()) / cell_height_));
  // A rectangle lying between nodes has its start past its end and marks nothing: x = 26, width 10
  // gives c0 = 2 and c1 = 1.
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) add_to_node_(c, r, delta);
}

void WayMap::add_to_node_(int column, int row, int delta) {
  // A damaged record may hold a count at the bound; marks on top of it stay
  // there, so the map is never one its own reader refuses.
  std::int32_t& count = cells_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
  // Counts may go below 0 when a free node is unmarked, and such a node is not free either. The
  // sum is 64-bit, so it cannot overflow before the clamp.
  count = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{count} + delta, -max_block_count, max_block_count));
}

int WayMap::add_object(const math::Point2<int>& position, int radius) {
  if (columns_ <= 0 || rows_ <= 0) return -1;
  const NodeIndex centre =
      point_to_cell(static_cast<float>(position.x()), static_cast<float>(position.y()));
  // Dividing by the larger side gives one reach for both directions: radius 30 on 25 x 15 cells
  // gives k = 1, a 3 x 3 square. A radius from 0 to 24 takes the centre node alone.
  const int k = radius / std::max(cell_width_, cell_height_);
  const int c0 = std::max(0, clamp_to_int(static_cast<long long>(centre.column) - k));
  const int c1 = std::min(columns_ - 1, clamp_to_int(static_cast<long long>(centre.column) + k));
  const int r0 = std::max(0, clamp_to_int(static_cast<long long>(centre.row) - k));
  const int r1 = std::min(rows_ - 1, clamp_to_int(static_cast<long long>(centre.row) + k));
  // Holds the nodes left after clipping, so remove_object takes off just what was added. An object
  // wholly off the grid still gets an id, with an empty list.
  std::vector<NodeIndex>& nodes = objects_[next_object_id_];
  for (int c = c0; c <= c1; ++c) {
    for (int r = r0; r <= r1; ++r) {
      nodes.push_back({c, r});
      add_to_node_(c, r, 1);
    }
  }
  // The counter moves on even after removals, so a stale id does not come to name a newer object
  // until resize or read replaces the map.
  return next_object_id_++;
}

void WayMap::remove_object(int id) {
  auto found = objects_.find(id);
  if (found == objects_.end()) return;
  for (const NodeIndex& node : found->second) add_to_node_(node.column, node.row, -1);
  objects_.erase(found);
}

bool WayMap::is_free(int column, int row) const {
  return inside_(column, row) && cells_[column][row] == 0;
}

int WayMap::block_count(int column, int row) const {
  return inside_(column, row) ? cells_[column][row] : 0;
}

bool WayMap::is_area_free(int column, int row, int radius) const {
  if (columns_ <= 0 || rows_ <= 0) return false;
  const long long k = radius / std::max(cell_width_, cell_height_);
  // A square reaching over the edge is refused here, whereas add_object clips it. With k = 1,
  // column 0 has no room.
  if (column - k < 0 || row - k < 0 || column + k >= columns_ || row + k >= rows_) return false;
  for (long long c = column - k; c <= column + k; ++c)
    for (long long r = row - k; r <= row + k; ++r)
      if (cells_[c][r] != 0) return false;
  return true;
}

bool WayMap::find_free_cell_near(const NodeIndex& cell, int distance, NodeIndex& out) const {
  for (int d = 0; d <= distance; ++d) {
    // Eight directions at exactly distance d, not the whole ring: at d = 2 the node one right and
    // two down is not tried. At d = 0 all eight are the cell itself.
    const NodeIndex tries[8] = {
        {cell.column, cell.row + d},     {cell.column - d, cell.row},
        {cell.column + d, cell.row},     {cell.column, cell.row - d},
        {cell.column - d, cell.row + d}, {cell.column + d, cell.row + d},
        {cell.column - d, cell.row - d}, {cell.column + d, cell.row - d},
    };
    for (const NodeIndex& t : tries) {
      if (is_free(t.column, t.row)) {
        out = t;
        return true;
      }
    }
  }
  return false;
}

math::Point2<int> WayMap::cell_to_point(int column, int row) const {
  return math::Point2<int>(column * cell_width_, row * cell_height_);
}

WayMap::NodeIndex WayMap::point_to_cell(float x, float y) const {
  if (cell_width_ <= 0 || cell_height_ <= 0) return {};
  // Adding 0.5 before truncating picks the nearest node: x = 37 with cells of 25 gives 1.98, so
  // column 1. The result is not clipped to the grid.
  return {truncate_to_int(x / static_cast<float>(cell_width_) + 0.5f),
          truncate_to_int(y / static_cast<float>(cell_height_) + 0.5f)};
}

// Works in two passes: a flood from the start numbers the nodes it reaches, then a walk from the
// goal follows falling numbers back to the start.
bool WayMap::find_path(Path& out, const WayMap& grid, const NodeIndex& from, const NodeIndex& to) {
  out.clear();
  // is_free also refuses nodes outside the grid, so both ends are valid indexes from here on.
  if (!grid.is_free(from.column, from.row) || !grid.is_free(to.column, to.row)) return false;
  // One per thread, so searches running at the same time do not overwrite each other's distances.
  thread_local SearchScratch scratch;
  const int columns = grid.columns_;
  const int rows = grid.rows_;
  // Distances on the grid with a border of one node all round: blocked
  // nodes and the border hold -1, so no neighbour needs a bounds test.
  const std::ptrdiff_t stride = rows + 2;
  // With 41 rows the stride is 43, so node (0, 0) sits at 44, past the border column and the
  // border row.
  auto at = [stride](int c, int r) { return (c + 1) * stride + (r + 1); };
  std::vector<std::int32_t>& dist = scratch.dist;
  // Refills every entry, which also wipes the distances left by the previous search.
  dist.assign(static_cast<std::size_t>(columns + 2) * stride, -1);
  for (int c = 0; c < columns; ++c) {
    const std::vector<std::int32_t>& column = grid.cells_[c];
    std::int32_t* row = dist.data() + at(c, 0);
    for (int r = 0; r < rows; ++r) row[r] = column[r] == 0 ? 0 : -1;
  }
  std::ptrdiff_t step[8];
  for (int i = 0; i < 8; ++i) step[i] = step_columns[i] * stride + step_rows[i];

  // A first-in first-out queue visits the nodes layer by layer, as the
  // frontier expansion does, and gives the same distances.
  std::vector<std::ptrdiff_t>& queue = scratch.queue;
  queue.clear();
  const std::ptrdiff_t start = at(from.column, from.row);
  // The start counts as 1 because 0 already means free and unreached.
  dist[start] = 1;
  queue.push_back(start);
  // The queue grows inside the loop, so its size is read again each time and nodes are reached by
  // index, not by iterator.
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::ptrdiff_t n = queue[head];
    const std::int32_t next = dist[n] + 1;
    for (std::ptrdiff_t d : step) {
      // Skips blocked and border nodes (-1) as well as nodes already numbered, so each node is
      // queued at most once.
      if (dist[n + d] != 0) continue;
      dist[n + d] = next;
      queue.push_back(n + d);
    }
  }

  // Walk back from the goal, first matching neighbour in the fixed order.
  // The goal's distance is the route's node count: one allocation at most.
  std::ptrdiff_t current = at(to.column, to.row);
  // Still 0 here means the flood ended without reaching the goal.
  if (dist[current] <= 0) return false;
  out.reserve(static_cast<std::size_t>(dist[current]));
  for (;;) {
    // Undoes at(): with stride 43, 44 gives 44 / 43 - 1 = 0 and 44 % 43 - 1 = 0.
    out.push_back({static_cast<int>(current / stride) - 1, static_cast<int>(current % stride) - 1});
    if (current == start) break;
    // Past the start every distance is at least 2, so the wanted value is at least 1 and cannot
    // match a blocked or unreached node.
    const std::int32_t want = dist[current] - 1;
    std::ptrdiff_t previous = -1;
    for (std::ptrdiff_t d : step) {
      if (dist[current + d] == want) {
        previous = current + d;
        break;
      }
    }
    if (previous < 0) {
      out.clear();
      break;
    }
    current = previous;
  }
  std::reverse(out.begin(), out.end());
  return !out.empty();
}

// The order of fields has to stay in step with read. The leading 0 fills the place read takes as
// the version.
void WayMap::write(io::OStream& out) const {
  io::write_int32(out, 0);
  out << cells_;
  out << next_object_id_ << cell_width_ << cell_height_ << columns_ << rows_;
  io::write_int32(out, static_cast<std::int32_t>(objects_.size()));
  for (const auto& [id, nodes] : objects_) {
    out << id;
    io::write_container(out, nodes, [](io::OStream& o, const NodeIndex& node) {
      o << static_cast<std::int32_t>(node.column) << static_cast<std::int32_t>(node.row);
    });
  }
}

void WayMap::read(io::IStream& in) {
  *this = WayMap();
  std::int32_t version = 0;
  // Filled apart from this map, which is already empty by now, so each early return below leaves
  // an empty grid and no half-read one.
  WayMap loaded;
  io::read_int32(in, version);
  read_cells(in, loaded.cells_);
  in >> loaded.next_object_id_ >> loaded.cell_width_ >> loaded.cell_height_ >> loaded.columns_ >>
      loaded.rows_;
  io::read_map(in, loaded.objects_, io::StreamReadElement{},
               [](io::IStream& s, std::vector<NodeIndex>& nodes) {
                 io::read_sequence(s, nodes, [](io::IStream& i, NodeIndex& node) {
                   std::int32_t c = 0, r = 0;
                   i >> c >> r;
                   node = {c, r};
                 });
               });
  if (in.fail()) return;
  if (!loaded.consistent_()) {
    in.setstate(io::Stream::failbit);
    return;
  }
  *this = std::move(loaded);
}

// Checks what the other methods take for granted: cells_ matches columns_ and rows_, and cell
// sizes can be divided by.
bool WayMap::consistent_() const {
  if (columns_ < 0 || rows_ < 0) return false;
  if (static_cast<std::size_t>(columns_) != cells_.size()) return false;
  if (columns_ > 0 && (rows_ == 0 || cell_width_ <= 0 || cell_height_ <= 0)) return false;
  for (const auto& column : cells_) {
    if (static_cast<std::size_t>(rows_) != column.size()) return false;
    for (std::int32_t count : column)
      if (count < -max_block_count || count > max_block_count) return false;
  }
  // Ids come from the counter, which only grows: an id at or past it, or a
  // counter with no room left, would make two objects share an id.
  if (next_object_id_ < 0 || next_object_id_ == std::numeric_limits<std::int32_t>::max())
    return false;
  // remove_object passes these nodes to add_to_node_ without a bounds test, so each must lie
  // inside.
  for (const auto& [id, nodes] : objects_) {
    if (id < 0 || id >= next_object_id_) return false;
    for (const NodeIndex& node : nodes)
      if (!inside_(node.column, node.row)) return false;
  }
  return true;
}

bool find_free_cell_in_square(const WayMap& grid, const math::Point2<int>& point, int size,
                              int half, WayMap::NodeIndex& out) {
  const WayMap::NodeIndex centre =
      grid.point_to_cell(static_cast<float>(point.x()), static_cast<float>(point.y()));
  std::vector<WayMap::NodeIndex> cells;
  // The square may hang over the grid; is_area_free turns down the cells outside. With no
  // candidate left, out keeps its old value.
  for (int i = centre.column - half; i <= centre.column + half; ++i) {
    for (int j = centre.row - half; j <= centre.row + half; ++j) {
      if (grid.is_area_free(i, j, size)) cells.push_back({i, j});
    }
  }
  while (!cells.empty()) {
    const std::size_t k = static_cast<std::size_t>(platform::rand()) % cells.size();
    if (grid.is_area_free(cells[k].column, cells[k].row, size)) {
      out = cells[k];
      return true;
    }
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return false;
}

}  // namespace orvan::velmora
