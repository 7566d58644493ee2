#pragma once
// The life of the program: the application built, the framework started,
// the texts, properties and skins of the language loaded, the player's
// options applied, the session made, the first screen queued, the menu
// music started and the main loop run; then everything released and saved
// in a fixed order. `GameRun` holds the steps so that a test can drive the
// loop turn by turn between start-up and release.

#include <functional>
#include <memory>
#include <string>

namespace orvan::tandel {
class BasicScreen;
}

namespace orvan::velmora {

class App;

// What later parts of the game plug into the entry routine.
struct EntryParts {
  // The game session, made after the options are applied; destroying it
  // saves the running game and the profile.
  std::function<std::shared_ptr<void>(App&)> make_session;
  // The first screen: the logo screen when the load progress is shown,
  // else the main menu. Without one (or when it makes none) a message
  // screen titled with the game's name stands in; its answer ends the
  // program.
  std::function<std::shared_ptr<tandel::BasicScreen>(App&, bool show_load_progress)>
      make_first_screen;
  // The difficulty table, alive around the main loop.
  std::function<std::shared_ptr<void>()> make_difficulty_table;
};
EntryParts& entry_parts();
// The real program's parts: the game session and the difficulty table.
EntryParts default_entry_parts();

// The loaded skin of the language and the player's options.
void load_property_files(App& app);
void apply_user_options(App& app);

struct RunOptions {
  // Set: the configuration files are looked for there instead of beside
  // the program.
  std::string program_folder;
  // The data folder was chosen already: the run stays in the current folder.
  bool keep_current_folder = false;
  // The real program's start: a data folder without its archives (or their
  // folders), with a damaged archive or an unreadable resource list ends the
  // start, said in the log and an error box (tests start on partial data).
  bool check_data_folder = false;
  // Set: what is wrong with the data folder already (it could not be
  // entered); the start is refused with it, as with a fault found there.
  std::string data_folder_fault;
  // Before the framework starts (tests choose the back ends' details here).
  std::function<void(App&)> before_start_up;
};

class GameRun {
 public:
  // Every start-up step up to the session.
  explicit GameRun(const RunOptions& options = {});
  // The release sequence.
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  App& app() { return *app_; }
  // The first screen, the menu music and the difficulty table; false when
  // that failed (reported).
  bool begin();
  // The framework's run (window shown, loop until shut-down); false when a
  // failure ended it (reported).
  bool run();
  // One loop turn; false once the program is finished or failed.
  bool step();
  // The difficulty table is dropped.
  void end();
  bool failed() const { return failed_; }

 private:
  // Runs the part; a standard exception is reported once and ends the run
  // (a data file that did not load is told as the data's fault).
  bool guarded_(const std::function<void()>& part);
  // A start that cannot work: logged, shown, and the run ends as failed.
  void refuse_start_(const std::string& fault) { refuse_(fault, "Velmora cannot start"); }
  // The same under the box's title.
  void refuse_(const std::string& fault, const char* title);
  // The start-up steps after the application object is made.
  void start_up_(const RunOptions& options);
  // A stop asked from outside (platform::StopRequested, or the application's
  // flag): the start leaves what it was doing; true then.
  bool stop_asked_();
  // The start is accepted: the player's writes held until now are made
  // (platform/start_gate.h). A start refused or stopped before never is,
  // and leaves the player's files as they were.
  void accept_start_();

  std::unique_ptr<App> app_;
  std::shared_ptr<void> session_;
  std::shared_ptr<void> difficulty_table_;
  std::string language_text_file_;
  bool failed_ = false;
  bool ended_ = false;
  bool stopped_ = false;
  bool accepted_ = false;
};

// The entry routine; 0, or 1 when the run failed.
int game_main(const RunOptions& options = {});

}  // namespace orvan::velmora
