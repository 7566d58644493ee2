#pragma once
// The game session: the one object through which the screens reach the
// player's profile, the running game and the saved games. Per profile a
// `ProfileGames` holds the running game and knows its files: one autosave
// and numbered save slots per game mode, plus the list of slot records.
//
// The session lives in the world library, below the screens: it asks for
// its screens through `SessionScreens`, hooks that the screens layer
// installs (each builds its screen; the session holds it and pushes it).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/world/damage_notice.h"
#include "game/world/game_starter.h"
#include "game/world/record_file.h"

namespace orvan::tandel {
class BasicScreen;
class ScreenSystem;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class Game;
class GameSession;
class SavedSlots;
struct SaveSlotInfo;
class User;
class UserManager;

// The answers of the new-or-continue screen.
enum class NewOrContinueResult : std::int32_t { new_game = 0, continue_game = 1, cancel = 2 };

// How the session reaches the screens layer. A hook left empty (or one that
// makes no screen) shows nothing; the session's state changes all the same.
struct SessionScreens {
  // Where the session pushes its screens (the application's screen system).
  std::function<tandel::ScreenSystem*(GameSession&)> screen_system;
  // The new-or-continue choice; `done` receives the answer as an int
  // (0 new, 1 continue, 2 cancel, see `NewOrContinueResult`).
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&, std::function<void(int)> done)>
      new_or_continue;
  // The difficulty choice of a new game; the screen sets the difficulty on
  // `session.game()` and then calls `done`.
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&, std::function<void()> done)>
      select_difficulty;
  // The world map of the running game.
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&)> global_map;
  // A message screen with one OK button showing the text at `text_path`.
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&, const std::string& text_path)>
      message;
  // A message telling the notice, to be pushed over the top screen; null
  // while the top screen is one that goes by itself (it would take the
  // message with it).
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&, const DamageNotice& notice)>
      notice;
  // Gives the cursor manager the attack cursor of the weapon in hand.
  std::function<void(GameSession&, const std::string& cursor_name)> attack_cursor;
};
// The hooks every session made afterwards starts with.
// The program gives its session its own; tests set these defaults.
void set_default_session_screens(SessionScreens screens);
const SessionScreens& default_session_screens();

// The running game of one profile and the profile's saved games. A failed
// load never deletes a file: a file that exists but cannot be read is
// renamed aside (".damaged") and no game is held. Every write goes to a
// temporary file that then replaces the old one.
class ProfileGames {
 public:
  // The only game mode.
  static constexpr const char* adventure = "adventure";

  // `folder`: the profile's folder (profiles folder + "/" + id).
  explicit ProfileGames(std::string folder);
  ~ProfileGames();
  ProfileGames(const ProfileGames&) = delete;
  ProfileGames& operator=(const ProfileGames&) = delete;

  const std::string& folder() const { return folder_; }
  const std::shared_ptr<Game>& game() const { return game_; }
  bool has_game() const { return game_ != nullptr; }
  // The mode of the held game; empty when none.
  const std::string& mode() const { return mode_; }

  // folder + "/saved_games/" + mode + "/autosave.game", "/slot_<n>.game", "/slots.dat".
  std::string autosave_path(const std::string& mode) const;
  std::string slot_path(const std::string& mode, int n) const;
  std::string slots_path(const std::string& mode) const;

  bool has_autosave(const std::string& mode) const;
  // The autosave's day and difficulty from its own game; false when it
  // cannot be read (a load of it says why).
  bool describe_autosave(const std::string& mode, SaveSlotInfo& record) const;
  // Holds a new game of the mode, replacing any game held.
  void new_game(const std::string& mode);
  // True when a game is held afterwards. On failure `last_error` says why
  // and a damaged file is kept aside under `damaged_path`; a slot that
  // failed shows empty in the slot list from then on.
  bool load_autosave(const std::string& mode);
  bool load_slot(const std::string& mode, int n);
  // False when no game is held or the file could not be written; the old
  // autosave is then untouched.
  bool save_autosave();
  // Writes the slot file, then updates record n of the mode's slot list
  // (read from "slots.dat" first when not read yet) with the file's time
  // and sum, and "slots.dat": a save cut off between the two leaves a list
  // whose record `slots` finds not to be the slot's file.
  // False when no game is held, n is outside the list or a write failed;
  // when the list could not be written the slot keeps its earlier game.
  bool save_slot(int n);
  // The slot list of "adventure" (or of `mode`): at least five records,
  // read from "slots.dat" on first use and made to follow the slots' files,
  // which are the truth: a record whose slot has no file is emptied, one
  // whose file's time or sum is not the record's (or lost with a missing
  // or damaged list, or of an older list without sums) is described from
  // the slot's own game, and the list is written
  // again when anything changed. A damaged list is kept aside, as is a slot
  // file that cannot be read (see `take_damaged_games`).
  SavedSlots& slots() { return slots(adventure); }
  SavedSlots& slots(const std::string& mode);
  // Forgets the mode and releases the game.
  void drop_game();
  // Deletes the current mode's autosave file and drops the game.
  void delete_autosave();

  // Why the last load or save failed; empty after a success.
  const std::string& last_error() const { return last_error_; }
  // Where the last damaged file was moved; empty when none was.
  const std::string& damaged_path() const { return damaged_path_; }
  // The copy of a damaged slot list kept aside, then forgotten; empty when
  // none since the last call.
  std::string take_damaged_slots_copy();
  // The copies of saved games kept aside as damaged (by a load or by the
  // slot list's reading), oldest first, then forgotten.
  std::vector<std::string> take_damaged_games();
  // The writes of the profile's saved games that failed since the last
  // call, oldest first, then forgotten.
  std::vector<WriteFailure> take_write_failures();

 private:
  bool load_file_(const std::string& mode, const std::string& path);
  // Makes record n of the mode's list describe slot n's file; true when it
  // changed. An untrusted record is described again even when its time is
  // the file's.
  bool follow_slot_file_(const std::string& mode, int n, bool trust_record);
  // What the game never makes standing at a saved game's name (a pipe, a
  // link to a device, a folder) is left as it is and told as a write that
  // cannot be: no game can be saved there.
  void tell_if_not_a_file_(const std::string& path);
  bool write_slots_(const std::string& mode);
  // The slot's day and difficulty from its own game.
  RecordRead describe_slot_(const std::string& path, SaveSlotInfo& record) const;

  std::string folder_;
  std::shared_ptr<Game> game_;
  std::string mode_;
  std::map<std::string, std::shared_ptr<SavedSlots>> slot_lists_;
  std::string last_error_;
  std::string damaged_path_;
  std::string damaged_slots_path_;
  std::vector<std::string> damaged_games_;
  std::vector<WriteFailure> write_failures_;
};

class GameSession {
 public:
  // Loads the profile registry of `profiles_folder`; files only the older
  // folder has are copied over when first needed.
  GameSession(App* app, std::string profiles_folder, std::string old_profiles_folder = {});
  // Autosaves (profile and running game), then releases everything.
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The live session (the last one made and not yet destroyed); null when none.
  static GameSession* instance();

  void set_screens(SessionScreens screens);
  // The session's hooks, each empty one taken from the defaults in force.
  SessionScreens screens() const;

  // --- the profile ---------------------------------------------------------
  // A null user removes the games holder and its game; a profile replaces it.
  void set_user(std::shared_ptr<User> user);
  bool has_user() const;
  const std::shared_ptr<User>& user() const;
  UserManager& user_manager();

  // --- the game ---------------------------------------------------------------
  App* app() const;
  const std::string& profiles_folder() const;
  // The held game; null when none.
  std::shared_ptr<Game> game() const;
  // The games holder of the profile; null until a user is set.
  ProfileGames* saved_slots() const;
  // The slot list of "adventure"; null without a user.
  SavedSlots* slots();

  // Without an autosave of the mode: a new game at once; with one: the
  // new-or-continue screen. False for a mode no starter knows.
  bool play(const std::string& mode);
  // The answer of the new-or-continue screen; an unknown answer raises
  // "Unknown new_or_continue_game_result".
  void on_new_or_continue(const std::string& mode, int result);
  // A new game or the mode's autosave, then the mode's starter. False when
  // no game is held afterwards; a damaged file is then among the damage
  // notices.
  bool start(const std::string& mode, bool is_new);
  // The load chosen on the load screen: 0 the autosave, n > 0 slot n - 1.
  bool load_pending(int request);
  // Saves the held game into slot n (0-based); true on success.
  bool save_slot(int n);
  // With a user: its profile record, then the running game's autosave.
  // False when a write failed, or when nothing may be saved (see may_save).
  bool autosave();
  // The game is saved only whole: not while damaged data met in this step
  // is not yet taken (what was made since may lack part of it), and not
  // after stop_saving.
  bool may_save() const;
  // The run ends over damaged data and has decided whether its game was
  // whole (and saved it then): nothing more is saved, the close included.
  void stop_saving();
  // Whether the running game has a save on the disk (its autosave).
  bool has_last_save() const;
  // The settings are saved at the end of the run, as the game closes: how
  // that went. A failure is told at the next start (the room for it was made
  // while there was some).
  void settings_saved_at_close(bool saved);
  // Autosaves and drops the game.
  void end_game();

  bool end_game_requested() const;
  void set_end_game_requested(bool requested);
  // -1 none, 0 the autosave, n > 0 save slot n - 1.
  void set_pending_load(int request);
  int pending_load() const;

  // The main menu registers itself (null to clear); returning pops every
  // screen and pushes it.
  void set_main_menu(tandel::BasicScreen* screen);
  tandel::BasicScreen* main_menu() const;
  void return_to_main_menu();
  // The "successfully saved" message as a modal screen.
  void show_saved_message();

  // The files found damaged and the writes that failed, not yet told,
  // oldest first, after the folder notice when one is due; each is
  // answered once, so the player is told once.
  std::vector<DamageNotice> take_damage_notices();
  // The failed writes not yet told, taken out of the notices: a screen
  // that tells of its own failed save names them there.
  std::vector<DamageNotice> take_write_notices();
  // A notice to tell with the others (a file read outside the session).
  void add_notice(DamageNotice notice);
  // Once no screen change is queued, shows the oldest notice not yet told
  // over whichever screen is on top (one at a time); run at every tick of
  // the screens. Notices not told when the session ends are kept for the
  // next run.
  void show_next_notice();
  // That the profiles folder cannot be written, found at the session's
  // start or at a failed save, once a run; null when not due.
  std::optional<DamageNotice> take_folder_notice();

  // The screens the session and its starter hold (null when none shown).
  const std::shared_ptr<tandel::BasicScreen>& choice_screen() const;
  GameStarter* starter() const;

  // Pushes a screen the session holds; modal or not.
  void push_screen(tandel::BasicScreen& screen, bool modal);

  struct Impl;

 private:
  // Takes what the profiles and saved games found damaged or failed to
  // write into the notices; the file of notices follows.
  void collect_notices_();
  // False when the notices could not be kept (told once this run).
  bool save_notices_();
  std::string notices_path_() const;
  // That the notices cannot be kept for the next start, to tell in this run.
  void note_notices_fault_(const std::string& reason);
  // The marks of what the close saves: "close_<what>.mark" in the profiles
  // folder while a profile (or a game) is held, and for the settings,
  // renamed ".failed" when the close could not save it, so that the next
  // start tells it.
  std::string close_mark_path_(const std::string& what, bool failed) const;
  void update_close_marks_();
  void take_close_marks_();
  // The last save and the notices at the end of the session.
  void close_();
  // Looks whether the profiles folder can be written, until the player was
  // told that it cannot.
  void check_folder_();

  std::unique_ptr<Impl> impl_;
};

// The starter of "adventure": a new game chooses its difficulty first; a
// continued one goes to the world map.
class AdventureGameStarter : public GameStarter {
 public:
  void start(GameSession* session, bool is_new) override;
  void show_world_map(GameSession* session);
  // Makes the score table's file exist, shows the map, autosaves.
  void on_difficulty_selected(GameSession* session);

  const std::shared_ptr<tandel::BasicScreen>& difficulty_screen() const { return difficulty_screen_; }
  const std::shared_ptr<tandel::BasicScreen>& map_screen() const { return map_screen_; }

 private:
  std::shared_ptr<tandel::BasicScreen> difficulty_screen_;
  std::shared_ptr<tandel::BasicScreen> map_screen_;
};

// Registers "adventure" with the game starters (done before main runs; kept
// callable for programs that replaced the entry).
void register_adventure_starter();

}  // namespace orvan::velmora
