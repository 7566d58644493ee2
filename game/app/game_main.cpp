#include "game/app/game_main.h"

#include <algorithm>
#include <exception>

#include "animation/background/background_loader.h"
#include "framework/rasterizer/triangle_routines.h"
#include "framework/resources/data_file_error.h"
#include "framework/resources/resource_manager.h"
#include "framework/util/damaged_data_file.h"
#include "framework/util/system_folders.h"
#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/app/custom_cursor.h"
#include "game/app/data_folder_check.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/app/start_files.h"
#include "game/app/static_objects.h"
#include "game/economy/medal_manager.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/deferred_release.h"
#include "game/screens/farm_shop_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/loading_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/town_screen.h"
#include "game/world/balance_tables.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/game_record.h"
#include "game/world/game_session.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/user.h"
#include "libs/config/config_value.h"
#include "libs/config/path_manager.h"
#include "libs/core/log_channel.h"
#include "libs/log/error_report.h"
#include "libs/log/main_log.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/registry_store.h"
#include "platform/start_gate.h"
#include "platform/window_service.h"
#include "tandel/controls/static_text.h"
#include "tandel/skin/music_playlist.h"
#include "tandel/skin/named_sound.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora {
namespace {

constexpr int window_width = 800;
constexpr int window_height = 600;

// The stand-in first screen until the logo and menu screens exist: the
// game's title with an OK button; its answer ends the program.
std::shared_ptr<tandel::BasicScreen> stand_in_first_screen(App& app) {
  return std::make_shared<MessageScreen>(app, MessageScreen::ok_button,
                                         std::string("root/app/@title"));
}

// Only a document that was read and then edited is written back.
bool language_texts_need_saving(const tandel::Skin& skin) {
  return skin.texts_loaded() && skin.texts_changed();
}

// The game session of the run: profiles and saved games under the user's
// folder, its screens on the application's screen system, the fields'
// end-of-day autosave and profile through it.
std::shared_ptr<void> make_game_session(App& app) {
  auto session = std::make_shared<GameSession>(&app, profiles_folder(), old_profiles_folder());
  SessionScreens screens;
  screens.screen_system = [](GameSession& s) -> tandel::ScreenSystem* {
    return s.app() != nullptr ? &s.app()->farm_screen_system() : nullptr;
  };
  screens.message = [](GameSession& s, const std::string& text_path) {
    std::shared_ptr<tandel::BasicScreen> screen;
    if (s.app() != nullptr)
      screen = std::make_shared<MessageScreen>(*s.app(), MessageScreen::ok_button, text_path);
    return screen;
  };
  install_notice_screen(screens);
  // The weapon in hand picks the picture of the attack cursor.
  screens.attack_cursor = [](GameSession& s, const std::string& cursor_name) {
    if (s.app() == nullptr) return;
    if (CursorManager* kinds = s.app()->cursor_manager().kinds()) kinds->set_attack_cursor_name(cursor_name);
  };
  session->set_screens(std::move(screens));
  FarmHost host = Farm::host();
  host.autosave = [] {
    if (GameSession* live = GameSession::instance()) live->autosave();
  };
  host.profile = []() -> User* {
    GameSession* live = GameSession::instance();
    return live != nullptr ? live->user().get() : nullptr;
  };
  // Medals are earned into the profile that plays.
  MedalManager::set_profile_medals([](Game&) -> MedalList* {
    GameSession* live = GameSession::instance();
    User* user = live != nullptr ? live->user().get() : nullptr;
    return user != nullptr ? &user->medals() : nullptr;
  });
  // Flying effects on the field only in 3-D drawing; asked of the live
  // session's application, never of one that has gone.
  host.is_3d_mode = [] {
    GameSession* live = GameSession::instance();
    return live != nullptr && live->app() != nullptr && live->app()->Is3DMode();
  };
  Farm::set_host(std::move(host));
  // The map's farm days are game screens with the farm's controls on them.
  install_game_screen();
  // The map's towns are town screens with the stats panel.
  install_town_screen();
  // The town's way to the farm goes through the farm shop.
  install_farm_shop_screen();
  // The farm shop's product storage opens the bouquets screen.
  install_bouquets_screen();
  ProductOnVegetation::set_show_placement(static_cast<bool>(config_product_placement));
  set_debug_quests_source([] { return static_cast<bool>(config_debug_quests); });
  return session;
}

// The workers of the loading screens held, stopped and waited for.
void stop_loading_work() {
  if (auto* start = dynamic_cast<LoadingScreen*>(loading_screen_holder().get())) start->stop_work();
  if (auto* level = dynamic_cast<BugsLoadingScreen*>(level_loading_screen_holder().get()))
    level->stop_work();
}

}  // namespace

EntryParts default_entry_parts() {
  EntryParts made;
  made.make_session = make_game_session;
  // The difficulty factors every price and creature reads.
  made.make_difficulty_table = [] {
    return std::shared_ptr<void>(std::make_shared<DifficultParams>());
  };
  return made;
}

EntryParts& entry_parts() {
  static EntryParts parts = default_entry_parts();
  return parts;
}

void load_property_files(App& app) {
  // The files lie in the program's data folder, which a player's run never
  // writes to: only the in-game holders editor, when switched on, writes
  // back what was edited with it.
  const auto auto_save = static_cast<bool>(tandel::config_use_visual_property_holders)
                             ? properties::PropertyManager::AutoSave::on_edit
                             : properties::PropertyManager::AutoSave::never;
  const std::string language_file = xml_root() + "/properties_" + language_id() + ".xml";
  app.set_language_properties_file(language_file);
  if (properties::PropertyManager* manager = properties::lang_property_manager()) {
    manager->load_file(language_file);
    manager->set_auto_save(auto_save);
  }
  const std::string common_file = xml_root() + "/properties.xml";
  app.set_common_properties_file(common_file);
  if (properties::PropertyManager* manager = properties::common_property_manager()) {
    manager->load_file(common_file);
    manager->set_auto_save(auto_save);
  }
}

void apply_user_options(App& app) {
  // A hand-edited volume outside 0..100 plays at the nearest end.
  app.SetMusicVolume(std::clamp(option_music_volume(), 0, 100) / 100.0);
  app.SetSfxVolume(std::clamp(option_sound_volume(), 0, 100) / 100.0);
  app.SwitchScreenMode(!option_full_screen(), app.three_d_for(option_acceleration()), false);
  app.apply_custom_cursor_option();
}

GameRun::GameRun(const RunOptions& options) {
  // The log is the player's file like the others: never beside the program.
  set_main_log_folder(user_data_folder());
  install_main_log();
  send_platform_output_to_main_log();
  // Nothing of the player's is written until the start is accepted.
  platform::HoldPlayerWrites();
  hold_main_log();
  tandel::set_static_text_property_mode(true);
  app_ = std::make_unique<App>();
  // The loading screens' workers read pictures through what the shut-down
  // lets go (the picture codec among them): they end before it.
  app_->add_shutdown_listener(stop_loading_work);
  // Damage told before this run (an earlier run in the same process) is not its own.
  (void)Quib::TakeDamagedDataFile();
  // A failing start-up step ends the run through the error report, as a
  // failing loop turn does, instead of leaving the program unreported.
  (void)guarded_([this, &options] { start_up_(options); });
}

void GameRun::start_up_(const RunOptions& options) {
  App& app = *app_;
  if (!options.program_folder.empty()) app.set_program_folder(options.program_folder);
  app.keep_current_folder(options.keep_current_folder);
  app.width = window_width;
  app.height = window_height;
  app.runHardwareTest = true;
  if (options.before_start_up) options.before_start_up(app);
  if (stop_asked_()) return;
  // The data is known whole before the application starts: a refused start
  // has written nothing of the player's, nor opened a window.
  if (!options.data_folder_fault.empty()) return refuse_start_(options.data_folder_fault);
  if (options.check_data_folder) {
    const std::string fault = data_folder_fault();
    if (stop_asked_()) return;
    if (!fault.empty()) return refuse_start_(fault);
  }
  app.StartUp();
  if (stop_asked_()) return;

  Quib::SetAppDataSubfolder("/Orvanworks/VelmoraGrand/");
  set_publisher_subfolder(publisher_folder());
  tandel::set_product_subfolder(std::string(company_name) + "/" + product_name + "/" +
                                publisher_folder() + "/");
  load_property_files(app);

  const std::string& language = language_id();
  const std::string folder = xml_root() + "/" + language + "/";
  language_text_file_ = folder + language + ".xml";
  tandel::set_skin_file_path(folder + "skin_" + language + ".xml");
  tandel::set_skin_postfix(language);
  tandel::set_skin_language_file(language_text_file_);
  tandel::set_resources_file(xml_root() + "/resource.xml");
  tandel::set_screen_size(window_width, window_height);
  if (options.check_data_folder) {
    // The skin's manager reads the list too, but goes on without a word
    // where it breaks off (and its language variant may well be absent).
    Quib::ResourceManager list(nullptr);
    if (!list.ParseResourcesFile(xml_root() + "/resource.xml"))
      return refuse_start_("The game cannot start: its list of pictures and sounds cannot be read: " +
                           list.GetErrorText() + ".");
  }
  if (stop_asked_()) return;
  tandel::Skin& skin = tandel::create_skin(app.resource_manager());
  if (!config_show_load_progress) {
    // A group that does not load leaves the game without its pictures,
    // which it survives; the failure is in the log.
    try {
      (void)skin.load_resources("Common");
    } catch (const std::exception&) {
    }
  }
  tandel::set_common_skin_file_path(xml_root() + "/common_skin.xml");
  tandel::create_common_skin(app.resource_manager());

  if (stop_asked_()) return;
  apply_user_options(app);

  app.title = skin.text("root/app/@title");
  if (app.mainWindow != 0) platform::Windows().SetTitle(app.mainWindow, app.title);
  Quib::InitTriangleRoutines();
  tandel::a3d::install_background_animation_loader();

  if (stop_asked_()) return;
  // Damage a reader met on the way ends the start here, as it would end the
  // loop's first step, before anything of the player's is written.
  const Quib::DamagedData damaged = Quib::TakeDamagedData();
  if (!damaged.path.empty())
    throw Quib::DataFileError("data file \"" + damaged.path + "\" is damaged", damaged.path,
                              damaged.world_data);
  // The program's data the start needs was read whole: the player's files
  // are taken up from here.
  accept_start_();
  if (entry_parts().make_session) session_ = entry_parts().make_session(app);
}

bool GameRun::stop_asked_() {
  if (!platform::StopRequested() && !app_->shutdownRequestedElsewhere) return false;
  // What follows is left: the loop ends at once, its release runs.
  app_->shutdownRequestedElsewhere = true;
  stopped_ = true;
  return true;
}

void GameRun::accept_start_() {
  if (accepted_) return;
  accepted_ = true;
  App& app = *app_;
  platform::ReleasePlayerWrites();
  release_main_log();
  // What the start read or changed while it was held reaches the files.
  app.reread_user_config_read_held();
  check_user_options();
  app.write_user_config_at_start();
  platform::RegistryStore& registry = platform::UserRegistry();
  (void)registry.RemoveLeftovers();
  Quib::SweepDemoLeftovers(Quib::GetDataFolder(), app.recording ? app.demoFileName : std::string());
  (void)registry.WriteHeld();
}

bool GameRun::guarded_(const std::function<void()>& part) {
  if (failed_) return false;
  try {
    part();
    return true;
  } catch (const Quib::DataFileError& caught) {
    // A reader that found the file damaged names it as the data holds it (a
    // sound with its extension); the loader that gave up may know less.
    const std::string told = Quib::TakeDamagedDataFile();
    const Quib::DataFileError e(caught.what(), told.empty() ? caught.path() : told,
                                caught.world_data());
    // Before the main menu the player is still starting the game.
    if (main_menu_holder() == nullptr) {
      refuse_start_("The game cannot start: " + data_file_fault(e.path()) + ".");
      return false;
    }
    // The player's progress is kept before anything is said: the message
    // may be the last thing the player waits for. Whether the game is whole
    // is decided once, here: not when its world may have been made from part
    // of a file, nor while a farm's creatures still load beside the loop.
    // Nothing is saved after this, the session's close included.
    std::string fault = "The game cannot go on: " + data_file_fault(e.path()) + ".";
    if (GameSession* live = GameSession::instance()) {
      const bool whole = !e.world_data() && !is_level_loading();
      const bool saved = whole && live->autosave();
      live->stop_saving();
      if (live->game() != nullptr)
        fault += saved                   ? " Your game is saved."
                 : whole                 ? " Your game could not be saved."
                 : live->has_last_save() ? " Your game was not saved; its last save is kept."
                                         : " Your game was not saved.";
    }
    refuse_(fault + " Installing the game again mends its data.", "Velmora cannot go on");
    return false;
  } catch (const std::exception& e) {
    failed_ = true;
    // The step stopped part-way: its game may be half changed, so nothing
    // is saved from it, the session's close included.
    if (GameSession* live = GameSession::instance()) live->stop_saving();
    default_error_channel.open_entry() << e.what() << std::endl;
    (void)report_exception(e);
    // The shut-down listeners still get their turn.
    app_->Shutdown();
    return false;
  }
}

void GameRun::refuse_(const std::string& fault, const char* title) {
  failed_ = true;
  // The box is written on stderr too; so is a log kept or on stderr.
  if (main_log_reaches_only_its_file()) default_error_channel.open_entry() << fault << std::endl;
  (void)report_error(fault.c_str(), title, 0);
  // The shut-down listeners still get their turn.
  app_->Shutdown();
}

bool GameRun::begin() {
  if (stopped_ || stop_asked_()) return false;
  return guarded_([this] {
    App& app = *app_;
    std::shared_ptr<tandel::BasicScreen> first;
    if (entry_parts().make_first_screen)
      first = entry_parts().make_first_screen(app, config_show_load_progress);
    const bool stand_in = !first;
    if (stand_in) first = stand_in_first_screen(app);
    if (config_show_load_progress && !stand_in)
      logo_screen_holder() = first;
    else
      main_menu_holder() = first;
    // The stand-in is a message box: pushed as one, centred in the window.
    if (stand_in)
      app.farm_screen_system().push_modal_screen(*first);
    else
      app.farm_screen_system().push_screen(*first);
    if (app.play_list().load("data/music/menu_list.txt")) app.play_list().play();
    if (entry_parts().make_difficulty_table)
      difficulty_table_ = entry_parts().make_difficulty_table();
  });
}

bool GameRun::run() {
  if (stopped_ && !accepted_) return true;
  return guarded_([this] { app_->Run(); });
}

bool GameRun::step() {
  if (failed_ || app_->shutDown) return false;
  if (!guarded_([this] { (void)app_->RunUpdates(); })) return false;
  return !app_->shutDown;
}

void GameRun::end() {
  if (ended_) return;
  ended_ = true;
  difficulty_table_.reset();
}

GameRun::~GameRun() {
  end();
  App& app = *app_;
  // The loading screens' workers read the pictures, the resources and the
  // farm torn down below: they end first.
  stop_loading_work();
  if (tandel::Skin* skin = tandel::Skin::instance()) skin->clear_image_cache();
  release_screen_holders();
  release_deferred_screens();
  set_option_full_screen(!app.windowIsWindowedNow);
  // Saved while the session can still keep a failure for the next start
  // (the application saves them again as it goes: unchanged, unwritten).
  if (GameSession* live = GameSession::instance())
    live->settings_saved_at_close(app.save_user_config());
  ResourceManager::instance().clear();
  // Texts edited in the game survive; an unread or unchanged document is
  // never written over the file.
  if (tandel::Skin* skin = tandel::Skin::instance())
    if (language_texts_need_saving(*skin)) (void)skin->save_texts();
  session_.reset();
  tandel::destroy_common_skin();
  tandel::destroy_skin();
  // The sound manager owns the playing named sounds: they go first.
  tandel::reset_named_sounds();
  app_.reset();
  if (accepted_) return;
  // Refused or stopped: what the start and its release kept goes nowhere.
  // A refused start's log is told on the standard error at the program's
  // end (hold_main_log); a stopped one's is not worth it.
  platform::UserRegistry().DropHeld();
  platform::ReleasePlayerWrites();
  if (!failed_) drop_main_log();
}

int game_main(const RunOptions& options) {
  GameRun run(options);
  if (run.begin()) (void)run.run();
  run.end();
  return run.failed() ? 1 : 0;
}

}  // namespace orvan::velmora
