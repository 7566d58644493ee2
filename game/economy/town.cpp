#include "game/economy/town.h"

#include "framework/util/damaged_data_file.h"
#include "framework/util/pak_interface.h"
#include "game/economy/quest_log.h"
#include "game/world/record_checks.h"
#include "libs/config/skin_settings.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "tandel/controls/control.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t town_version = 0;
constexpr std::int32_t simple_town_version = 0;
constexpr const char* texts_root = "root/quests/";
constexpr const char* backgrounds = "data/game/towns/";

TownResources& installed() {
  static TownResources resources;
  return resources;
}

}  // namespace

void Town::set_resources(TownResources resources) { installed() = std::move(resources); }

const TownResources& Town::resources() { return installed(); }

Town::Town(Game* game) : game_(game) {}

Town::Town(Game* game, const std::string& name) : game_(game), name_(name) {
  load_quests_();
  load_quest_texts_();
}

Town::~Town() = default;

void Town::load_quests_() {
  if (!installed().quests_path) return;
  const std::string path = installed().quests_path(name_);
  // A quest file that is there and does not load would leave the town
  // playing on as another game: the data wants mending, and the world made
  // from it is not whole. A town with no file has no quests.
  if (!quests_.load(path) && Quib::PakFileExists(path.c_str()))
    Quib::TellDamagedDataFile(path, "quest file", true);
}

void Town::load_quest_texts_() {
  const std::string path =
      installed().texts_path ? installed().texts_path() : tandel::skin_language_file_setting();
  quests_.load_texts(path, texts_root + name_);
}

Trader* Town::trader(const std::string& name) {
  auto found = traders_.find(name);
  if (found == traders_.end()) {
    found = traders_.emplace(name, Trader()).first;
    Trader::load_trader(found->second, name_, name);
  }
  return &found->second;
}

void Town::update(float dt) {
  if (game_ && installed().quest_log) {
    if (QuestLog* log = installed().quest_log(*game_)) log->remove_done_quest(quests_, name_);
  }
  on_update(dt);
}

void Town::write(io::OStream& out) const {
  out << town_version << name_;
  write_traders(out, traders_);
  quests_.write(out);
  quest_manager_.write(out);
}

void Town::read(io::IStream& in) {
  // Also when a read below throws.
  quest_manager_.forget_sub_quests();
  std::int32_t version = 0;
  in >> version >> name_;
  // The name picks the town's data files and property groups.
  if (!check_name(in, "town", "name", name_)) return;
  read_traders(in, traders_);
  quests_.read(in);
  // Quests of the file replace the read ones and take over their state;
  // quests added to the file since come in their first state.
  load_quests_();
  quest_manager_.read(in);
  load_quest_texts_();
}

// --- SimpleTown -------------------------------------------------------------------------

SimpleTown::~SimpleTown() { panel_.reset(); }

void SimpleTown::clear_menu_request() {
  Town::clear_menu_request();
  if (panel_) panel_->clear_menu_request();
}

void SimpleTown::write(io::OStream& out) const {
  out << simple_town_version;
  Town::write(out);
}

void SimpleTown::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version;
  Town::read(in);
}

void SimpleTown::on_update(float dt) {
  if (!panel_) return;
  if (panel_->menu_requested() && !menu_requested()) request_menu();
  panel_->update_quest_button(dt);
}

void SimpleTown::on_show(tandel::Control& parent) {
  Quib::MemoryImage* image =
      installed().image ? installed().image(name(), backgrounds + name()) : nullptr;
  background_.set_image(image);
  background_.set_position({0, 0});
  background_.set_dimensions(background_.image_size());
  parent.add_child(background_);
  on_show_panel(parent);
}

void SimpleTown::on_show_panel(tandel::Control& parent) {
  panel_.reset();
  if (installed().panel && game()) panel_ = installed().panel(parent, *game());
}

void SimpleTown::on_hide() {
  background_.detach();
  panel_.reset();
}

void install_town_maker() {
  Game::set_town_maker([](Game& game, const std::string& location) {
    auto town = std::make_shared<SimpleTown>(&game, location);
    return TownEntry{town, town};
  });
}

}  // namespace orvan::velmora
