#pragma once
// A town: a location that is not a farm, where the player meets the quest
// givers. It keeps its quests, the quest manager that runs them for the
// game, its traders and the player's wish for the game menu. SimpleTown,
// the kind the game makes, adds the background picture and the stats panel
// of the town screen.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/economy/quest_manager.h"
#include "game/economy/quests.h"
#include "game/economy/trader.h"
#include "game/world/game.h"
#include "tandel/controls/basic_static.h"

namespace Quib {
class MemoryImage;
}
namespace orvan::tandel {
class Control;
}

namespace orvan::velmora {

class QuestLog;

// The stats panel shown over a town.
class TownPanel {
 public:
  virtual ~TownPanel() = default;
  virtual bool menu_requested() const = 0;
  virtual void clear_menu_request() = 0;
  // Blinks the quest button while the quest log has news.
  virtual void update_quest_button(float dt) = 0;
};

// What a town takes from the application. Without an entry a town has no
// quest file, no quest log, no picture and no panel.
struct TownResources {
  // The location's quest file.
  std::function<std::string(const std::string& location)> quests_path;
  // The language's text file; the skin's language file when not given.
  std::function<std::string()> texts_path;
  std::function<QuestLog*(Game& game)> quest_log;
  std::function<Quib::MemoryImage*(const std::string& group, const std::string& path)> image;
  std::function<std::unique_ptr<TownPanel>(tandel::Control& parent, Game& game)> panel;
};

class Town : public TownServices {
 public:
  static void set_resources(TownResources resources);
  static const TownResources& resources();

  // Empty, to be filled by `read`.
  explicit Town(Game* game);
  // A new town of the location, with its quests and their texts.
  Town(Game* game, const std::string& name);
  ~Town() override;
  Town(const Town&) = delete;
  Town& operator=(const Town&) = delete;

  Game* game() const { return game_; }
  const std::string& name() const { return name_; }
  Quests& quests() { return quests_; }
  const Quests& quests() const { return quests_; }
  QuestManager& quest_manager() { return quest_manager_; }
  const std::map<std::string, Trader>& traders() const { return traders_; }
  // Made from the location file on its first request.
  Trader* trader(const std::string& name);

  // Every tick of the town screen: one finished quest of this town leaves
  // the quest log.
  void update(float dt);
  void show(tandel::Control& parent) { on_show(parent); }
  void show_panel(tandel::Control& parent) { on_show_panel(parent); }
  void hide() { on_hide(); }

  virtual bool menu_requested() const { return menu_requested_; }
  virtual void request_menu() { menu_requested_ = true; }
  virtual void clear_menu_request() { menu_requested_ = false; }

  virtual void write(io::OStream& out) const;
  // The quests are merged again with the quest file before the manager is
  // read, so that it finds the fresh sub-quests.
  virtual void read(io::IStream& in);

  bool all_quests_done() const override { return quests_.open_all_locations_done(); }

 protected:
  virtual void on_update(float) {}
  virtual void on_show(tandel::Control&) {}
  virtual void on_show_panel(tandel::Control&) {}
  virtual void on_hide() {}

 private:
  void load_quests_();
  void load_quest_texts_();

  Game* game_;
  Quests quests_;
  std::string name_;
  QuestManager quest_manager_{this};
  std::map<std::string, Trader> traders_;
  bool menu_requested_ = false;
};

class SimpleTown : public Town {
 public:
  using Town::Town;
  ~SimpleTown() override;

  void clear_menu_request() override;
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  tandel::StaticImage& background() { return background_; }
  TownPanel* panel() const { return panel_.get(); }

 protected:
  void on_update(float dt) override;
  void on_show(tandel::Control& parent) override;
  void on_show_panel(tandel::Control& parent) override;
  void on_hide() override;

 private:
  tandel::StaticImage background_{std::string()};
  std::unique_ptr<TownPanel> panel_;
};

// Lets the game make a SimpleTown of a location on its first request.
void install_town_maker();

}  // namespace orvan::velmora
