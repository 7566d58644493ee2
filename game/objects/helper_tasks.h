#pragma once
// The helper's tasks: each knows its walk-grid path, what it does once the
// path is walked, when it is done, how fast the helper walks meanwhile and
// which icon shows above the helper.
#include <memory>

#include "game/objects/helper_field.h"
#include "game/world/way_map.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace orvan::velmora {

enum HelperTaskKind : int {
  helper_task_gather = 0,
  helper_task_pour = 1,
  helper_task_attack = 2,
  helper_task_none = 4,
};

// How many path searches the tasks made (for measuring the planner).
long long helper_path_searches();

class HelperTarget {
 public:
  explicit HelperTarget(HelperField& field) : field_(&field) {}
  virtual ~HelperTarget() = default;
  HelperTarget(const HelperTarget&) = delete;
  HelperTarget& operator=(const HelperTarget&) = delete;

  virtual void step(float dt) { (void)dt; }
  virtual bool is_done() const { return false; }
  virtual float speed_factor() const { return 1.0f; }
  virtual Quib::MemoryImage* icon() const { return nullptr; }

  // Cells still to walk, the next one first.
  WayMap::Path& path() { return path_; }
  const WayMap::Path& path() const { return path_; }
  HelperField& field() const { return *field_; }

 protected:
  // A path to the free cell nearest the target (within 3 cells).
  bool find_path_near(const WayMap::NodeIndex& start, const WayMap::NodeIndex& target);
  bool find_path_to(const WayMap::NodeIndex& start, const WayMap::NodeIndex& goal);

  WayMap::Path path_;
  HelperField* field_;
};

class HelperTargetGatherProductOnVegetation : public HelperTarget {
 public:
  HelperTargetGatherProductOnVegetation(HelperField& field, const WayMap::NodeIndex& start,
                                        Ridge& ridge);
  void step(float dt) override;
  bool is_done() const override;
  float speed_factor() const override;
  Quib::MemoryImage* icon() const override { return icon_; }
  Ridge& ridge() const { return *ridge_; }
  bool path_found() const { return path_found_; }

 private:
  Ridge* ridge_;
  bool path_found_ = false;
  Quib::MemoryImage* icon_;
};

class HelperTargetGatherProduct : public HelperTarget {
 public:
  HelperTargetGatherProduct(HelperField& field, const WayMap::NodeIndex& start,
                            HelperField::GroundProduct product);
  void step(float dt) override;
  bool is_done() const override;
  float speed_factor() const override;
  Quib::MemoryImage* icon() const override { return icon_; }
  const HelperField::GroundProduct& product() const { return product_; }
  bool path_found() const { return path_found_; }

 private:
  HelperField::GroundProduct product_;
  bool path_found_ = false;
  Quib::MemoryImage* icon_;
};

class HelperTargetPourVegetation : public HelperTarget {
 public:
  HelperTargetPourVegetation(HelperField& field, const WayMap::NodeIndex& start, Ridge& ridge);
  void step(float dt) override;
  bool is_done() const override;
  float speed_factor() const override;
  Quib::MemoryImage* icon() const override { return icon_; }
  Ridge& ridge() const { return *ridge_; }
  bool path_found() const { return path_found_; }

 private:
  Ridge* ridge_;
  bool path_found_ = false;
  Quib::MemoryImage* icon_;
};

class Helper;

class HelperTargetAttackBug : public HelperTarget {
 public:
  // A bug moving this far from where the path aimed makes a new search.
  static constexpr float repath_distance = 30.0f;

  HelperTargetAttackBug(HelperField& field, Helper& helper, const WayMap::NodeIndex& start,
                        std::shared_ptr<Bug> bug);
  void step(float dt) override;
  bool is_done() const override;
  float speed_factor() const override;
  Quib::MemoryImage* icon() const override { return icon_; }
  // Null once the farm has dropped the bug: the task never keeps it alive.
  std::shared_ptr<Bug> bug() const { return bug_.lock(); }
  bool path_failed() const { return path_failed_; }
  const math::Vector2<float>& last_bug_position() const { return last_bug_position_; }

 private:
  void aim_(const WayMap::NodeIndex& start);

  Helper* helper_;
  std::weak_ptr<Bug> bug_;
  bool path_failed_ = true;
  math::Vector2<float> last_bug_position_;
  Quib::MemoryImage* icon_;
};

class HelperTargetWalk : public HelperTarget {
 public:
  HelperTargetWalk(HelperField& field, const WayMap::NodeIndex& start);
  void step(float dt) override { time_left_ -= dt; }
  bool is_done() const override { return time_left_ <= 0 || path_.empty(); }
  float time_left() const { return time_left_; }
  void set_time_left(float seconds) { time_left_ = seconds; }

 private:
  float time_left_ = 1.0f;
};

class HelperTargetGoHome : public HelperTarget {
 public:
  HelperTargetGoHome(HelperField& field, const WayMap::NodeIndex& start, Helper& helper);
  void step(float dt) override { time_left_ -= dt; }
  bool is_done() const override { return time_left_ <= 0 || path_.empty(); }
  float time_left() const { return time_left_; }
  void set_time_left(float seconds) { time_left_ = seconds; }

 private:
  float time_left_ = 1.0f;
};

}  // namespace orvan::velmora
