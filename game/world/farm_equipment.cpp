// The farm's garden beds and what is planted on them: planting, installing,
// re-sizing the set of ridges by quest, and the switches the shops read.

#include <algorithm>
#include <vector>

#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "platform/random.h"
#include "tandel/skin/named_sound.h"

namespace orvan::velmora {

namespace {

bool holds_used(const Ridge& ridge) {
  return ridge.vegetation() != nullptr && ridge.vegetation()->is_used();
}

// Takes entries at random until `fits` accepts one; rejected ones leave.
std::shared_ptr<Ridge> pick(std::vector<std::shared_ptr<Ridge>>& candidates,
                            const std::function<bool(const Ridge&)>& fits) {
  while (!candidates.empty()) {
    const std::size_t at = static_cast<std::size_t>(platform::rand()) % candidates.size();
    if (fits(*candidates[at])) return candidates[at];
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return nullptr;
}

}  // namespace

void Farm::plant_(Ridge& ridge, const InventoryItemPtr& vegetation) {
  ridge.set_vegetation(vegetation);
  if (auto* plant = dynamic_cast<Vegetation*>(vegetation.get())) plant->set_ridge(&ridge);
}

void Farm::install_(const std::shared_ptr<Ridge>& ridge) {
  way_map_.mark_rect(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
  ridges_.push_back(ridge);
}

bool Farm::add_vegetation(const InventoryItemPtr& vegetation) {
  if (vegetation == nullptr) return false;
  for (const auto& ridge : ridges_)
    if (holds_used(*ridge)) ridge->clear_vegetation();
  std::vector<std::shared_ptr<Ridge>> any(ridges_.begin(), ridges_.end());
  std::vector<std::shared_ptr<Ridge>> preferred = any;
  const std::string name = vegetation->name();
  std::shared_ptr<Ridge> target = pick(preferred, [&name](const Ridge& r) {
    return r.vegetation() == nullptr && r.veg_name() == name;
  });
  if (!target) target = pick(any, [](const Ridge& r) { return r.vegetation() == nullptr; });
  if (!target) return false;
  plant_(*target, vegetation);
  return true;
}

void Farm::install_ridge(const std::shared_ptr<Ridge>& ridge) {
  auto found = std::find(ridges_for_sale_.begin(), ridges_for_sale_.end(), ridge);
  if (found == ridges_for_sale_.end()) return;
  tandel::play_named_sound("data/sounds/ridge_install", false);
  install_(ridge);
  ridge->set_installed(true);
  ridges_for_sale_.erase(found);
}

void Farm::set_ridges(int count, int on_sale) {
  const std::size_t total = ridges_.size() + spare_ridges_.size() + ridges_for_sale_.size();
  if (static_cast<long long>(total) < static_cast<long long>(count) + on_sale) return;
  for (const auto& ridge : ridges_)
    way_map_.unmark_rect(ridge->obstacle()->position(), ridge->obstacle()->dimensions());
  std::list<std::shared_ptr<Ridge>> work;
  work.splice(work.end(), ridges_);
  work.splice(work.end(), spare_ridges_);
  work.splice(work.end(), ridges_for_sale_);
  // Planted ridges stay in use before any empty one is taken.
  for (auto it = work.begin(); it != work.end() && count > 0;) {
    if ((*it)->vegetation() == nullptr) {
      ++it;
      continue;
    }
    install_(*it);
    it = work.erase(it);
    --count;
  }
  for (; !work.empty() && count > 0; --count) {
    install_(work.front());
    work.pop_front();
  }
  for (const auto& ridge : work) {
    ridge->clear_vegetation();
    if (on_sale > 0) {
      ridges_for_sale_.push_back(ridge);
      --on_sale;
    } else {
      spare_ridges_.push_back(ridge);
    }
  }
  if (game_ != nullptr) game_->refresh_inventories();
}

int Farm::planted_ridge_count() const {
  return static_cast<int>(std::count_if(ridges_.begin(), ridges_.end(),
                                        [](const auto& r) { return r->vegetation() != nullptr; }));
}

bool Farm::has_empty_ridge() {
  for (const auto& ridge : ridges_) {
    if (holds_used(*ridge)) {
      ridge->clear_vegetation();
      return true;
    }
    if (ridge->vegetation() == nullptr) return true;
  }
  return false;
}

bool Farm::has_free_ridge() const {
  return std::any_of(ridges_.begin(), ridges_.end(), [](const auto& r) {
    return r->vegetation() == nullptr || holds_used(*r);
  });
}

void Farm::enable_buy_vegetation(const std::string& name) {
  buy_vegetation_set_.remove(name);
  buy_vegetation_set_.push_back(name);
}

void Farm::disable_buy_vegetation(const std::string& name) {
  auto found = std::find(buy_vegetation_set_.begin(), buy_vegetation_set_.end(), name);
  if (found != buy_vegetation_set_.end()) buy_vegetation_set_.erase(found);
}

}  // namespace orvan::velmora
