#include "game/screens/hint_pacing.h"

#include "game/economy/ridges_shop_item.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "tandel/controls/screen_system.h"

namespace orvan::velmora {
namespace {

enum class Ask { nothing, click, bed };

Ask ask_of(const std::string& hint) {
  if (hint == "new_ridge") return Ask::bed;
  if (hint == "town_talker" || hint == "prize" || hint.rfind("bug_", 0) == 0) return Ask::click;
  return Ask::nothing;
}

int beds_of(Game& game) {
  std::shared_ptr<Farm> farm = game.current_farm();
  return farm ? static_cast<int>(farm->ridges().size()) : 0;
}

// A bed bought since the hint closed, or none the player can buy now; then
// every bed the player can pay a seed for sown.
bool bed_done(Game& game, const HintQueue::Asked& asked) {
  std::shared_ptr<Farm> farm = game.current_farm();
  const bool bought = beds_of(game) > asked.beds || !farm || farm->uninstalled_ridges().empty() ||
                      game.money() < bed_price(game);
  return bought && affordable_beds_sown(&game);
}

}  // namespace

bool hint_asked_pending(Game& game, const std::string& key, const tandel::ScreenSystem& screens) {
  HintQueue& queue = game.hint_queue();
  std::optional<HintQueue::Asked>& asked = queue.asked();
  if (queue.holds_screen()) {
    if (ask_of(queue.shown_hint()) != Ask::nothing)
      asked = HintQueue::Asked{queue.shown_hint(), key, beds_of(game), screens.clicks()};
    queue.release_screen();
  }
  // Another screen: the player has moved on.
  if (asked && asked->key != key) asked.reset();
  if (!asked) return false;
  const bool done = ask_of(asked->hint) == Ask::bed ? bed_done(game, *asked)
                                                     : screens.clicks() > asked->clicks;
  if (done) asked.reset();
  return !done;
}

bool hint_may_show(Game& game, const std::string& hint) {
  return hint != "start_day" || affordable_beds_sown(&game);
}

}  // namespace orvan::velmora
