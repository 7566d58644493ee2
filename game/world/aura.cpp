/*
 * Reads aura parameters out of a creature's name, builds the matching animation and saves or
 * restores the values. Parsing is destructive: each reader cuts its marker and number out of the
 * name, so what remains is the name without them. Aura::parse runs the readers in turn,
 * make_animation uses the number it stored to find the properties, and write and read share one
 * fixed field order.
 */
#include "game/world/aura.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdlib>

#include "framework/graphics/memory_image.h"
#include "game/world/record_checks.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {

namespace {

// Reading stops at the first dot, so "12.7" gives 12. Values outside the int range are held at its
// ends, which matters where long is wider than int.
int to_int(const std::string& text) {
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

float to_float(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// The fallback covers both a missing marker and a marker without a number; in either case the name
// keeps its text.
int take_int(std::string& name, char marker, int fallback) {
  std::string value;
  return take_name_parameter(name, value, marker) ? to_int(value) : fallback;
}

float take_float(std::string& name, char marker, float fallback) {
  std::string value;
  return take_name_parameter(name, value, marker) ? to_float(value) : fallback;
}

}  // namespace

std::size_t find_number_end(const std::string& text, std::size_t from) {
  // A start beyond the end is pulled back to the size, so a marker in last place is handled
  // without reading past the text.
  std::size_t i = std::min(from, text.size());
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
  return i;
}

// With '@', "beetle@2*1.5" has its marker at 6 and the number's end at 8: value becomes "2" and
// text becomes "beetle*1.5". Only the first marker is tried, so "a@b@2" gives false.
bool take_name_parameter(std::string& text, std::string& value, char marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return false;
  const std::size_t end = find_number_end(text, at + 1);
  if (end == at + 1) return false;
  value = text.substr(at + 1, end - at - 1);
  text.erase(at, end - at);
  return true;
}

namespace {

// Far above any aura of the game's data; each prize draw is a drop.
constexpr std::int32_t max_aura_prize_draws = 1000;
// Limits a saved factor in read; parse does not use it.
constexpr float max_aura_factor = 1000.0f;

}  // namespace

int take_aura_number(std::string& name) { return take_int(name, '@', 0); }
float take_life_factor(std::string& name) { return take_float(name, '*', 1.0f); }
float take_speed_factor(std::string& name) { return take_float(name, '#', 1.0f); }
int take_prize_draws(std::string& name) { return take_int(name, '$', 0); }
float take_attack_factor(std::string& name) { return take_float(name, '+', 1.0f); }

bool Aura::parse(std::string& name) {
  *this = Aura();
  number_ = take_aura_number(name);
  // Stopping here leaves the other markers in the name, while an explicit "@0" has already been
  // cut out.
  if (number_ == 0) return false;
  life_k_ = take_life_factor(name);
  speed_k_ = take_speed_factor(name);
  prize_draws_ = take_prize_draws(name);
  attack_k_ = take_attack_factor(name);
  return true;
}

std::shared_ptr<tandel::AnimationSpot> Aura::make_animation(const ImageLookup& images) {
  if (number_ == 0) return nullptr;
  tandel::TandelPropertyHolder holder("root/aura/aura_" + std::to_string(number_), true);
  const std::string file = holder.value("image", "");
  // An empty lookup function is treated like a missing image, since calling it would throw. Both
  // return before offset_ is changed.
  Quib::MemoryImage* image = images ? images("common", file) : nullptr;
  if (!image) return nullptr;
  const float play_time = holder.value_float("play_time", 1.0f);
  // A strip has one row at least, whatever the property says.
  const int rows = std::max(1, holder.value_int("rows", 1));
  offset_ = holder.value_position("offset", math::Point2<int>(0, 0));
  // The strip layout is set on the image that the lookup returned, not on a copy, so other users
  // of that image see the same rows and columns.
  image->numCols = 1;
  image->numRows = rows;
  auto spot = std::make_shared<tandel::AnimationSpot>();
  spot->set_image(image);
  spot->set_play_time(play_time);
  spot->set_loop(true);
  spot->play();
  return spot;
}

void Aura::write(io::OStream& out) const {
  // The leading 0 is the record's version, the one value that read accepts. The order here must
  // match the extraction in read.
  out << std::int32_t{0} << number_ << life_k_ << speed_k_ << prize_draws_ << attack_k_;
}

void Aura::read(io::IStream& in) {
  std::int32_t version = 0;
  std::int32_t number = 0;
  float life_k = 1.0f;
  float speed_k = 1.0f;
  std::int32_t prize_draws = 0;
  float attack_k = 1.0f;
  in >> version >> number >> life_k >> speed_k >> prize_draws >> attack_k;
  // An aura's numbers come from a bug's name: digits, so never negative. A
  // refused record leaves the aura as it was.
  if (!check_range(in, "aura", "version", version, 0, 0) ||
      !check_range(in, "aura", "number", number, 0, max_item_count) ||
      !check_range(in, "aura", "prize draws", prize_draws, 0, max_aura_prize_draws) ||
      !check_float(in, "aura", "life factor", life_k, 0.0f, max_aura_factor) ||
      !check_float(in, "aura", "speed factor", speed_k, 0.0f, max_aura_factor) ||
      !check_float(in, "aura", "attack factor", attack_k, 0.0f, max_aura_factor))
    return;
  // Members are assigned only once all six checks have passed, so a record is taken whole or not
  // at all. offset_ is not touched.
  number_ = number;
  life_k_ = life_k;
  speed_k_ = speed_k;
  prize_draws_ = prize_draws;
  attack_k_ = attack_k;
}

}  // namespace orvan::velmora
