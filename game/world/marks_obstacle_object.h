#pragma once
// One object per farm that shows at most one of a list of pictures, chosen
// by the quest marks the player has earned; a shown picture's rectangle
// blocks the walk grid. Quests change the field this way.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/world/visual_object.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace Quib {
class Image;
}

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::tandel::xml {
class Document;
}

namespace orvan::velmora {

class WayMap;

struct MarkRecord {
  std::string mark;
  math::Point2<int> position{0, 0};
  math::Dimensions2<int> dimensions{0, 0};
  std::string image;
};

class MarksObstacleObject : public VisualObject {
 public:
  // 1: the records whose rectangles are blocked follow the shown one.
  static constexpr std::int32_t record_version = 1;

  // What the object needs of its farm: the walk grid, the game's marks and
  // the location's document (records are read from it again after a load).
  struct Field {
    WayMap* grid = nullptr;
    std::function<bool(const std::string& mark)> has_mark;
    std::function<const tandel::xml::Document*()> location_document;
  };

  MarksObstacleObject(Field field, std::string name);
  ~MarksObstacleObject() override;

  int draw_priority() const override;
  void draw(Quib::Graphics& graphics) override;

  const std::string& name() const { return name_; }
  void clear();
  void add_record(const std::string& mark, const math::Point2<int>& position,
                  const math::Dimensions2<int>& dimensions, const std::string& image);
  // The records of the document's "farm/marks_obstacle" element: each child
  // with "mark", "position" and "dimensions" (two integers each); others
  // are skipped.
  void load_records(const tandel::xml::Document& location);
  const std::vector<MarkRecord>& records() const { return records_; }

  // Shows record `index` (nothing for 0 or less) and blocks its rectangle on
  // the walk grid. Each record's rectangle is blocked once, however often
  // it is shown, so the grid's counts stay bounded.
  void show(int index);
  void refresh();
  // Shows, in order, every record whose mark the game has: the last wins.
  void update_from_marks(float dt);

  int current() const { return current_; }
  // The shown record's position; current() must be a valid index.
  const math::Point2<int>& current_position() const { return records_.at(current_).position; }
  Quib::Image* image() const { return image_.get(); }
  bool is_marked(int index) const;

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 protected:
  virtual void on_updated_from_marks(float dt) { (void)dt; }
  virtual void on_refreshed() {}

 private:
  bool valid_(int index) const {
    return index > 0 && static_cast<std::size_t>(index) < records_.size();
  }

  std::shared_ptr<Quib::Image> image_;
  Field field_;
  std::string name_;
  std::vector<MarkRecord> records_;
  std::int32_t current_ = 0;
  std::vector<bool> marked_;
};

}  // namespace orvan::velmora
