#pragma once
// A grid of controls and spots described by an XML node: rows of cells, cells
// of one name merged into regions, with alignment and padding per row and
// cell. Row heights and column widths follow the attached items' sizes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libs/core/point2.h"

namespace Quib {
class Graphics;
}

namespace orvan::tandel {

class BasicSpot;
class Control;

// The grid lines round a region.
struct TableRegion {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const TableRegion&) const = default;
};

class TableLayout {
 public:
  // The table at node_path of the XML file (documents are read once per file
  // name and kept); a missing node gives an empty table.
  TableLayout(const std::string& file_name, const std::string& node_path);
  // Lays the table out first when an attachment has not been laid out yet;
  // items that went before the table are left out.
  ~TableLayout();
  TableLayout(const TableLayout&) = delete;
  TableLayout& operator=(const TableLayout&) = delete;

  // Attaches the item to the region of that name, replacing what was there;
  // a name without a region does nothing.
  void set_control(Control* control, const std::string& cell_name);
  void set_spot(BasicSpot* spot, const std::string& cell_name);  // the program sets none

  void layout();
  // Largest (right + 1, bottom + 1) of the placed items; (0, 0) before a layout.
  math::Point2<int> extent() const { return extent_; }
  // All zero for a name without a region.
  TableRegion region_rect(const std::string& cell_name) const;
  // Outlines every region in the context's colour.
  void draw_regions(Quib::Graphics& g) const;

  struct Cell;

 private:
  void read(const void* node);
  void build_grid();
  void build_regions();

  std::vector<std::vector<std::shared_ptr<Cell>>> rows_;
  std::map<std::string, Cell*> regions_;
  math::Point2<int> extent_{0, 0};
  math::Point2<int> position_{0, 0};
  bool laid_out_ = false;
};

}  // namespace orvan::tandel
