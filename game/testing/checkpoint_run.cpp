/*
 * Plays a new game through a scripted player, keeps a frame at each named screen on the way, and
 * offers helpers to replay, store and compare such frames. Each turn of the loop in `play` stops
 * on an end, keeps a due checkpoint, clicks an empty bed or lets the player act. The number of
 * checkpoints kept so far is also the index of the next name, so they are taken in the list's
 * order alone.
 */
#include "game/testing/checkpoint_run.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "framework/imagelib_png/png_image.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/shop_view_control.h"
#include "game/world/ridge.h"

namespace orvan::velmora::testing {
namespace {

// Ticks a person looks at a checkpoint's screen before its frame is kept:
// the screen's fade-in is over by then.
constexpr uint64_t look_ticks = 30;
// The farm at mid-day: this long after the day's screen came.
constexpr uint64_t mid_day_ticks = 750;
// Actions before the run counts as stuck.
constexpr int max_actions = 4000;

}  // namespace

// `keep_checkpoint_` walks this list by index and compares these exact strings: a name added here
// needs a condition there, or the run never gets past it.
const std::vector<std::string>& checkpoint_names() {
  static const std::vector<std::string> names = {"main_menu", "map",  "town",
                                                 "shop",      "farm", "day_end"};
  return names;
}

CheckpointRun::CheckpointRun(GameDriver& game) : game_(game), player_(game) {}

std::string CheckpointRun::where_() const {
  std::string seen;
  for (const std::string& name : player_.visited()) seen += name + " ";
  std::string reported;
  for (const auto& box : game_.message_boxes()) reported += "; reported: " + box.text;
  return "at tick " + std::to_string(game_.tick()) + ", top " + player_.top_type() + " after \"" +
         player_.last_action() + "\", " + std::to_string(checkpoints_.size()) +
         " checkpoints kept; seen " + seen + reported;
}

bool CheckpointRun::keep_checkpoint_() {
  const std::vector<std::string>& names = checkpoint_names();
  if (checkpoints_.size() >= names.size()) return false;
  const std::string& next = names[checkpoints_.size()];
  const std::string top = player_.top_type();
  // Zero stands for a farm not yet seen. Later calls leave the first tick alone: with 5000 here,
  // the farm's frame is due from tick 5750.
  if (top == "GameScreen" && farm_began_ == 0) farm_began_ = game_.tick();
  bool due = false;
  if (next == "main_menu") due = top == "MainMenuScreen";
  if (next == "map") due = top == "GlobalMapScreen";
  if (next == "town") due = top == "TownScreen";
  if (next == "shop") due = top == "ShopScreenFarm";
  if (next == "farm") due = top == "GameScreen" && game_.tick() - farm_began_ >= mid_day_ticks;
  if (next == "day_end") due = top == "ContinueDayScreen";
  if (!due) return false;
  (void)player_.wait(look_ticks);
  // The tick is read after the wait, so it belongs to the frame beside it and is the one a replay
  // has to stop at.
  checkpoints_.push_back({next, game_.tick(), frame_of(game_)});
  return true;
}

// False means that nothing was clicked, and `play` then falls through to the player's own action.
bool CheckpointRun::open_plants_by_click_() {
  auto* shop = player_.top_as<ShopScreenFarm>();
  if (shop == nullptr) return false;
  ShopViewControl& view = shop->shop_view();
  if (view.first_vegetation_done() || view.ridges_item() == nullptr ||
      view.vegetation_balloon() != nullptr)
    return false;
  // A click on an empty bed opens its plants, as the player's own shortcut
  // does without the mouse.
  for (const auto& node : view.ridges_item()->nodes()) {
    if (!node->installed() || node->ridge() == nullptr || node->ridge()->vegetation() != nullptr)
      continue;
    // Anchors are relative to the view: a view at (100, 50) with an anchor at (20, 30) is clicked
    // at (120, 80).
    const math::Point2<int> origin = view.absolute_position();
    player_.click_point(origin.x() + node->anchor().x(), origin.y() + node->anchor().y(), 3);
    return true;
  }
  return false;
}

bool CheckpointRun::play() {
  // Counted over the whole run, not per bed, so clicks that open nothing cannot use up the
  // actions.
  int bed_clicks = 0;
  for (int i = 0; i < max_actions; ++i) {
    if (game_.ended()) {
      failure_ = "the program ended " + where_();
      return false;
    }
    // An ended day is not enough: while the summary is on top the loop goes on, so that its frame
    // can be kept and the player can close it.
    if (player_.deeds().days_ended > 0 && player_.top_type() != "ContinueDayScreen") {
      end_tick_ = game_.tick();
      if (checkpoints_.size() == checkpoint_names().size()) return true;
      failure_ = "the day ended short of a checkpoint " + where_();
      return false;
    }
    // Keeping a frame spends ticks, so the end checks come round again before any further input.
    if (keep_checkpoint_()) continue;
    // A bed that does not open by its click leaves the player's own way.
    if (bed_clicks < 3 && open_plants_by_click_()) {
      ++bed_clicks;
      continue;
    }
    if (!player_.act()) {
      failure_ = "the program ended " + where_();
      return false;
    }
  }
  failure_ = "stuck " + where_();
  return false;
}

Frame frame_of(const GameDriver& game) {
  return {game.frame_width(), game.frame_height(), game.frame()};
}

std::vector<Checkpoint> frames_at(GameDriver& game, const std::vector<Checkpoint>& ticks) {
  std::vector<Checkpoint> out;
  for (const Checkpoint& at : ticks) {
    Checkpoint taken{at.name, at.tick, {}};
    // A driver that stands at another tick gives no frame. The entry is added all the same, so the
    // result matches `ticks` index for index.
    if (game.run_to_tick(at.tick) && game.tick() == at.tick) taken.frame = frame_of(game);
    out.push_back(std::move(taken));
  }
  return out;
}

std::string adventure_autosave(const GameDriver& game) {
  return game.read_user_file("profiles/0/saved_games/adventure/autosave.game");
}

bool write_frame_png(const std::string& path, const Frame& frame) {
  if (frame.pixels.empty() ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height))
    return false;
  std::vector<uint32_t> pixels = frame.pixels;
  // Frames leave the top byte zero, which would be a transparent pixel: 0x00123456 is written as
  // 0xFF123456.
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return Quib::WritePngFile(path, pixels.data(), frame.width, frame.height);
}

bool read_frame_png(const std::string& path, Frame& frame) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  Frame read;
  if (!Quib::DecodePng(bytes.data(), bytes.size(), read.pixels, read.width, read.height))
    return false;
  // Takes the alpha off again, so that a frame read back can equal one taken from the driver. The
  // caller's frame is assigned only after a successful decode.
  for (uint32_t& p : read.pixels) p &= 0xFFFFFFu;
  frame = std::move(read);
  return true;
}

size_t differing_pixels(const Frame& a, const Frame& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
    return std::max(a.pixels.size(), b.pixels.size());
  size_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const uint32_t p = a.pixels[i];
    const uint32_t q = b.pixels[i];
    // Blue, green, then red; the top byte is ignored. With a tolerance of 2, 0x102030 against
    // 0x102033 differs by 3 in blue and counts, and the break counts a pixel once however many
    // channels differ.
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
      if (std::abs(d) > tolerance) {
        ++count;
        break;
      }
    }
  }
  return count;
}

}  // namespace orvan::velmora::testing
