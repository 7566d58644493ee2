#pragma once
// Quest marks set and reset on given game days. The marks to set are named
// by "root/set_mark_by_day/set" (attribute "marks", a ';' list) with each
// mark's day in its own node's "day"; the marks to reset likewise under
// "root/set_mark_by_day/reset". Live edits of either list or of a day are
// followed.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class Game;

class SetMarkByDay {
 public:
  struct MarkData {
    std::string mark;
    std::int32_t day = 0;
    std::shared_ptr<tandel::TandelPropertyHolder> holder;
  };
  using MarkPtr = std::shared_ptr<MarkData>;
  using MarksByDay = std::map<std::int32_t, std::list<MarkPtr>>;

  SetMarkByDay();
  ~SetMarkByDay();
  SetMarkByDay(const SetMarkByDay&) = delete;
  SetMarkByDay& operator=(const SetMarkByDay&) = delete;

  // Every set mark due by `day`, then every reset mark due by it; the
  // entries of exactly that day are applied once more in the same order, so
  // a set day later than the reset day wins on that day only.
  void apply(Game& game, std::int32_t day) const;

  const MarksByDay& set_marks() const { return set_marks_; }
  const MarksByDay& reset_marks() const { return reset_marks_; }

 private:
  void rebuild_(MarksByDay& marks, const std::string& path, const std::string& names);
  static void day_changed_(std::int32_t day, MarkData* entry, MarksByDay& marks);

  MarksByDay set_marks_;
  MarksByDay reset_marks_;
  std::shared_ptr<tandel::TandelPropertyHolder> set_holder_;
  std::shared_ptr<tandel::TandelPropertyHolder> reset_holder_;
};

}  // namespace orvan::velmora
