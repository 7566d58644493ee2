/*
 * Turns an XML table into a grid of cells and places controls and spots in it. The constructor
 * reads the rows, ties neighbouring cells to shared grid lines and merges neighbours of one name
 * into regions, each led by its top left cell, the master. set_control() and set_spot() attach an
 * item to a master and mark the layout as stale. layout() moves the shared lines to fit the items,
 * widens regions that are still too small and then positions the items. A layout still pending at
 * destruction is done by the destructor, so items can move at that moment.
 */
#include "tandel/widgets/table_layout.h"

#include <algorithm>
#include <sstream>

#include "framework/graphics/graphics.h"
#include "libs/config/xml_document.h"
#include "libs/core/dimensions2.h"
#include "libs/core/text_conversion.h"
#include "platform/warning.h"
#include "tandel/controls/control.h"
#include "tandel/spots/basic_spot.h"

namespace orvan::tandel {

struct TableLayout::Cell {
  std::string name;
  int horizontal = 0;  // 0 left, 1 centre, 2 right
  int vertical = 0;    // 0 top, 1 centre, 2 bottom
  int padding_left = 0, padding_right = 0, padding_top = 0, padding_bottom = 0;
  // Grid lines, shared with the adjoining cells: a cell's right is the same integer as its right
  // neighbour's left, so moving one line moves it for every cell that touches it.
  std::shared_ptr<int> left, top, right, bottom;
  Control* control = nullptr;
  BasicSpot* spot = nullptr;
  // The items may go before the table; a gone one is an empty cell.
  VitalityToken item_alive;
  Cell* left_neighbour = nullptr;
  Cell* upper_neighbour = nullptr;
  Cell* right_neighbour = nullptr;
  Cell* lower_neighbour = nullptr;
  // These start out pointing at the cell itself, so a cell must not be copied or moved; read()
  // creates each one on the heap. build_regions() sets right_end and bottom_end of a master to the
  // far cells of its region.
  Cell* left_end = this;
  Cell* top_end = this;
  Cell* right_end = this;
  Cell* bottom_end = this;
  Cell* master = this;
  int column_span = 1, row_span = 1;

  // The liveness test comes before any use of the raw pointers, which may refer to an item already
  // destroyed.
  bool has_item() const { return (control != nullptr || spot != nullptr) && item_alive.alive(); }
  math::Dimensions2<int> item_size() const {
    if (!has_item()) return math::Dimensions2<int>(0, 0);
    return control != nullptr ? control->dimensions() : spot->dimensions();
  }
  // True when the cell does not reach over further columns; only then can its width decide the
  // width of a single column.
  bool own_columns() const { return left_end == this && right_end == this; }
  bool own_rows() const { return top_end == this && bottom_end == this; }
};

namespace {

using Cell = TableLayout::Cell;

// Alignment and padding, as a row gives them to its cells.
struct Style {
  int horizontal = 0, vertical = 0;
  int padding_left = 0, padding_right = 0, padding_top = 0, padding_bottom = 0;
};

// Changes only what the node names, so a style already filled from the row keeps its other values.
// With "center" on the row and "left" on the cell, the result is left horizontally and centred
// vertically.
void read_style(const xml::Node& node, Style& s) {
  if (const xml::Attribute* a = node.find_attribute("align")) {
    const std::wstring& v = a->value();
    if (v == L"left") s.horizontal = 0;
    if (v == L"right") s.horizontal = 2;
    if (v == L"hcenter") s.horizontal = 1;
    if (v == L"top") s.vertical = 0;
    if (v == L"bottom") s.vertical = 2;
    if (v == L"vcenter") s.vertical = 1;
    if (v == L"center") s.horizontal = s.vertical = 1;
  }
  const std::pair<const char*, int*> paddings[] = {{"padding_left", &s.padding_left},
                                                   {"padding_right", &s.padding_right},
                                                   {"padding_top", &s.padding_top},
                                                   {"padding_bottom", &s.padding_bottom}};
  for (const auto& [name, field] : paddings)
    if (const xml::Attribute* a = node.find_attribute(name)) *field = a->to_int();
  // "padding" is read last and sets all four.
  if (const xml::Attribute* a = node.find_attribute("padding"))
    s.padding_left = s.padding_right = s.padding_top = s.padding_bottom = a->to_int();
}

// One document per file name for the whole run.
std::shared_ptr<xml::Document> cached_document(const std::string& file_name) {
  static std::map<std::string, std::shared_ptr<xml::Document>> documents;
  std::shared_ptr<xml::Document>& d = documents[file_name];
  // The map entry is created before the document is loaded. If loading throws, the entry stays
  // null and the next call tries again.
  if (!d) d = std::make_shared<xml::Document>(file_name);
  return d;
}

// Rounds up, so n steps of the result cover at least e: 10 over 3 gives 4, and 3 * 4 = 12.
int ceil_div(int e, int n) { return n <= 0 ? e : (e + n - 1) / n; }

}  // namespace

TableLayout::TableLayout(const std::string& file_name, const std::string& node_path) {
  const xml::NodePtr node = cached_document(file_name)->find_node(node_path);
  // The table stays empty; layout() returns early on it and lookups by name find no region.
  if (!node) return;
  read(node.get());
  if (rows_.empty()) return;
  build_grid();
  build_regions();
}

TableLayout::~TableLayout() {
  // Items attached to the table may have been destroyed by now; their vitality tokens make
  // layout() treat them as absent.
  if (!laid_out_) layout();
}

void TableLayout::read(const void* raw) {
  const xml::Node& table = *static_cast<const xml::Node*>(raw);
  if (const xml::Attribute* a = table.find_attribute("position")) {
    std::wistringstream in(a->value());
    std::vector<std::wstring> words;
    for (std::wstring w; in >> w;) words.push_back(w);
    // Anything but exactly two words leaves the origin at (0, 0).
    if (words.size() == 2) {
      position_.set(xml::Attribute("x", words[0]).to_int(), xml::Attribute("y", words[1]).to_int());
    }
  }
  size_t columns = 0;
  for (const xml::NodePtr& row_node : table.children()) {
    Style row_style;
    read_style(*row_node, row_style);
    std::vector<std::shared_ptr<Cell>> row;
    for (const xml::NodePtr& cell_node : row_node->children()) {
      // A row may not be longer than the one above it: its extra cells would
      // have no neighbours to share their grid lines with.
      if (!rows_.empty() && row.size() == columns) {
        platform::Warn("table row " + std::to_string(rows_.size() + 1) + " has more cells than " +
                       (rows_.size() == 1 ? "the first row" : "the row above") +
                       "; the extra cells are ignored");
        break;
      }
      // A fresh copy per cell, so one cell's settings do not leak into the next.
      Style s = row_style;
      read_style(*cell_node, s);
      auto cell = std::make_shared<Cell>();
      cell->horizontal = s.horizontal;
      cell->vertical = s.vertical;
      cell->padding_left = s.padding_left;
      cell->padding_right = s.padding_right;
      cell->padding_top = s.padding_top;
      cell->padding_bottom = s.padding_bottom;
      if (const xml::Attribute* a = cell_node->find_attribute("cn"))
        cell->name = to_narrow_string(a->value());
      row.push_back(cell);
    }
    // The limit for the next row. Row lengths can therefore only stay equal or shrink going down,
    // which build_grid() and layout() rely on.
    columns = row.size();
    rows_.push_back(std::move(row));
  }
}

void TableLayout::build_grid() {
  const int x = position_.x(), y = position_.y();
  for (size_t i = 0; i < rows_.size(); ++i) {
    for (size_t j = 0; j < rows_[i].size(); ++j) {
      Cell& c = *rows_[i][j];
      // Column j exists in the row above because read() lets no row be longer than its
      // predecessor.
      Cell* up = i > 0 ? rows_[i - 1][j].get() : nullptr;
      Cell* left = j > 0 ? rows_[i][j - 1].get() : nullptr;
      if (up != nullptr) {
        c.upper_neighbour = up;
        up->lower_neighbour = &c;
      }
      if (left != nullptr) {
        c.left_neighbour = left;
        left->right_neighbour = &c;
      }
      // A line is taken from the left or upper neighbour where there is one and created only at
      // the outer edge, so cells must be visited row by row from the left. A grid of 2 by 2 ends
      // up with three vertical and three horizontal lines, all starting at the table's position.
      c.left = left != nullptr ? left->right : up != nullptr ? up->left : std::make_shared<int>(x);
      c.right = up != nullptr ? up->right : std::make_shared<int>(x);
      c.top = up != nullptr ? up->bottom : left != nullptr ? left->top : std::make_shared<int>(y);
      c.bottom = left != nullptr ? left->bottom : std::make_shared<int>(y);
    }
  }
}

void TableLayout::build_regions() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    for (size_t j = 0; j < rows_[i].size(); ++j) {
      Cell* cell = rows_[i][j].get();
      // The first cell of a name in reading order becomes the master. A later cell of that name
      // outside its rectangle forms no region and cannot be given an item.
      if (regions_.count(cell->name) != 0) continue;
      size_t c = j, r = i;
      while (c + 1 < rows_[i].size() && rows_[i][c + 1]->name == cell->name) ++c;
      // Width is measured along the first row and height down the first column only. The rectangle
      // between them belongs to the region whatever its inner cells are called.
      while (r + 1 < rows_.size() && j < rows_[r + 1].size() && rows_[r + 1][j]->name == cell->name)
        ++r;
      cell->column_span = static_cast<int>(c - j + 1);
      cell->row_span = static_cast<int>(r - i + 1);
      cell->right_end = rows_[i][c].get();
      cell->bottom_end = rows_[r][j].get();
      for (size_t y = i; y <= r; ++y) {
        for (size_t x = j; x <= c && x < rows_[y].size(); ++x) {
          Cell& member = *rows_[y][x];
          member.column_span = cell->column_span;
          member.row_span = cell->row_span;
          member.master = cell;
        }
      }
      // A raw pointer into a cell owned by rows_, which is not changed after construction.
      regions_[cell->name] = cell;
    }
  }
}

void TableLayout::set_control(Control* control, const std::string& cell_name) {
  auto it = regions_.find(cell_name);
  if (it == regions_.end()) return;
  it->second->control = control;
  // A cell holds a control or a spot, not both; layout() would prefer the control if both were
  // set.
  it->second->spot = nullptr;
  it->second->item_alive = control != nullptr ? control->vitality() : VitalityToken();
  laid_out_ = false;
}

void TableLayout::set_spot(BasicSpot* spot, const std::string& cell_name) {
  auto it = regions_.find(cell_name);
  if (it == regions_.end()) return;
  it->second->spot = spot;
  it->second->control = nullptr;
  it->second->item_alive = spot != nullptr ? spot->vitality() : VitalityToken();
  laid_out_ = false;
}

void TableLayout::layout() {
  laid_out_ = true;
  if (rows_.empty()) return;
  extent_.set(0, 0);
  // Padding counts only in a direction where the cell does not span. An empty cell still asks for
  // its padding, so it can keep a row or column open.
  const auto needed = [](const Cell& c) {
    const math::Dimensions2<int> size = c.item_size();
    int w = size.width(), h = size.height();
    if (c.own_columns()) w += c.padding_left + c.padding_right;
    if (c.own_rows()) h += c.padding_top + c.padding_bottom;
    return math::Dimensions2<int>(w, h);
  };
  // Row heights and column widths from the cells that lie in one row or column.
  for (const auto& row : rows_) {
    // An empty row has no front cell to reach the lines through.
    if (row.empty()) continue;
    int h = 0;
    for (const auto& c : row)
      if (c->own_rows()) h = std::max(h, needed(*c).height());
    *row.front()->bottom = *row.front()->top + h;
  }
  // The first row is the longest, so it reaches every column. Columns go from left to right
  // because each starts at the right line of the one before.
  for (size_t j = 0; j < rows_.front().size(); ++j) {
    int w = 0;
    for (const auto& row : rows_)
      if (j < row.size() && row[j]->own_columns()) w = std::max(w, needed(*row[j]).width());
    *rows_.front()[j]->right = *rows_.front()[j]->left + w;
  }
  // Regions narrower or lower than their item grow their own lines step by
  // step; lines after the region stay.
  for (const auto& row : rows_) {
    for (const auto& cell : row) {
      // Cells inside a region measure the master's item. Once the master's turn has widened the
      // region enough, they find nothing left to do.
      const Cell& m = *cell->master;
      const math::Dimensions2<int> size = m.item_size();
      const int width = *m.right_end->right - *m.left;
      if (width < size.width()) {
        // The shortfall is spread over the columns, and each line also moves by the steps of those
        // before it. An item 10 too wide over 3 columns gives a step of 4, moving the lines by 4,
        // 8 and 12.
        const int step = ceil_div(size.width() - width, m.column_span);
        int k = 0;
        for (Cell* c = cell.get(); c != nullptr; c = c->right_neighbour, ++k) {
          *c->right += step * (k + 1);
          if (c == cell->right_end) break;
        }
      }
      // The same for rows, along the lower neighbours and the bottom lines.
      const int height = *m.bottom_end->bottom - *m.top;
      if (height < size.height()) {
        const int step = ceil_div(size.height() - height, m.row_span);
        int k = 0;
        for (Cell* c = cell.get(); c != nullptr; c = c->lower_neighbour, ++k) {
          *c->bottom += step * (k + 1);
          if (c == cell->bottom_end) break;
        }
      }
    }
  }
  // Positions come in a pass of their own because growing a region can still move lines of cells
  // already visited.
  for (const auto& row : rows_) {
    for (const auto& cell : row) {
      const Cell& c = *cell;
      if (!c.has_item()) continue;
      const int right = *c.right_end->right - c.padding_right;
      const int left = *c.left + c.padding_left;
      const int bottom = *c.bottom_end->bottom - c.padding_bottom;
      const int top = *c.top + c.padding_top;
      // Measured from the inner edges of the cell or region, not from the item, which may be
      // smaller than its space.
      extent_.set(std::max(extent_.x(), right + 1), std::max(extent_.y(), bottom + 1));
      const math::Dimensions2<int> size = c.item_size();
      const auto place = [](int alignment, int low, int high, int extent) {
        if (alignment == 0) return low;
        if (alignment == 2) return high - extent;
        // Both halves are rounded down separately: an item of 3 in the space 0 to 8 lands at 4 - 1
        // = 3. An item larger than its space sticks out on both sides.
        return (high - low) / 2 + low - extent / 2;
      };
      const math::Point2<int> p(place(c.horizontal, left, right, size.width()),
                                place(c.vertical, top, bottom, size.height()));
      if (c.control != nullptr)
        c.control->set_position(p);
      else
        c.spot->set_position(p);
    }
  }
}

TableRegion TableLayout::region_rect(const std::string& cell_name) const {
  auto it = regions_.find(cell_name);
  if (it == regions_.end()) return {};
  const Cell& m = *it->second;
  // Reads the lines as they stand: before the first layout they all lie at the table's position,
  // and after a new attachment they are those of the previous layout.
  return {*m.left, *m.top, *m.right_end->right, *m.bottom_end->bottom};
}

void TableLayout::draw_regions(Quib::Graphics& g) const {
  for (const auto& [name, m] : regions_) {
    const TableRegion r = region_rect(name);
    // The rectangle is passed as a corner plus width and height, so the stored right and bottom
    // lines are turned into differences.
    g.DrawRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

}  // namespace orvan::tandel
