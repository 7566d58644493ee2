#include "game/world/game_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "framework/util/damaged_data_file.h"
#include "game/world/game.h"
#include "game/world/game_record.h"
#include "game/world/high_scores.h"
#include "game/world/record_file.h"
#include "game/world/record_trailer.h"
#include "game/world/saved_slots.h"
#include "game/world/user.h"
#include "libs/config/config_file.h"
#include "libs/config/path_manager.h"
#include "libs/core/log_channel.h"
#include "libs/io/ifstream.h"
#include "libs/properties/damaged_file.h"
#include "platform/atomic_file.h"
#include "platform/registry_store.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/screen_system.h"

namespace orvan::velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* saved_message_path = "root/save_slot/@successfully_saved";

constinit LogChannel saved_games_channel("saved_games", 1);

void report(const std::string& text) { saved_games_channel.open_entry() << text << std::endl; }

SessionScreens& default_screens() {
  static SessionScreens screens;
  return screens;
}

GameSession*& live_session() {
  static GameSession* session = nullptr;
  return session;
}

bool file_exists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The file's last-write time as a file time (100 ns steps since 1601, UTC).
bool file_time(const std::string& path, std::uint32_t& low, std::uint32_t& high) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  // 1601-01-01 to 1970-01-01 in 100 ns steps.
  constexpr std::int64_t epoch_shift = 116444736000000000LL;
  const std::int64_t steps = std::int64_t{status.st_mtim.tv_sec} * 10000000 +
                             status.st_mtim.tv_nsec / 100 + epoch_shift;
  if (steps <= 0) return false;
  low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(steps) & 0xFFFFFFFFu);
  high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(steps) >> 32);
  return true;
}

// What tells one saved game's bytes from another's. The CRC of a whole file
// that ends in its own CRC is the same for every such file, so that last
// CRC is left out.
std::uint32_t content_sum(const std::string& bytes) {
  constexpr std::size_t crc_size = 4;
  return crc_of(bytes.data(), bytes.size() >= crc_size ? bytes.size() - crc_size : bytes.size());
}

[[maybe_unused]] const bool adventure_registered_at_start = [] {
  register_adventure_starter();
  return true;
}();

}  // namespace

void set_default_session_screens(SessionScreens screens) { default_screens() = std::move(screens); }
const SessionScreens& default_session_screens() { return default_screens(); }

void register_adventure_starter() {
  register_game_starter(ProfileGames::adventure,
                        [] { return std::make_unique<AdventureGameStarter>(); });
}

// --- ProfileGames ------------------------------------------------------------------------

ProfileGames::ProfileGames(std::string folder) : folder_(std::move(folder)) {}

ProfileGames::~ProfileGames() = default;

std::string ProfileGames::autosave_path(const std::string& mode) const {
  return folder_ + "/saved_games/" + mode + "/autosave.game";
}

std::string ProfileGames::slot_path(const std::string& mode, int n) const {
  return folder_ + "/saved_games/" + mode + "/slot_" + std::to_string(n) + ".game";
}

std::string ProfileGames::slots_path(const std::string& mode) const {
  return folder_ + "/saved_games/" + mode + "/slots.dat";
}

bool ProfileGames::has_autosave(const std::string& mode) const {
  return file_exists(autosave_path(mode));
}

void ProfileGames::new_game(const std::string& mode) {
  // The old game goes first: a game's parts are process-wide for its life.
  game_.reset();
  mode_ = mode;
  game_ = std::make_shared<Game>(mode);
}

bool ProfileGames::load_autosave(const std::string& mode) {
  return load_file_(mode, autosave_path(mode));
}

bool ProfileGames::load_slot(const std::string& mode, int n) {
  if (load_file_(mode, slot_path(mode, n))) return true;
  // A slot whose file is gone or was kept aside shows empty from now on.
  const auto listed = slot_lists_.find(mode);
  if (listed == slot_lists_.end()) {
    (void)slots(mode);
  } else if (n >= 0 && n < listed->second->slot_count() && follow_slot_file_(mode, n, true)) {
    write_slots_(mode);
  }
  return false;
}

bool ProfileGames::load_file_(const std::string& mode, const std::string& path) {
  game_.reset();
  mode_ = mode;
  last_error_.clear();
  damaged_path_.clear();
  auto game = std::make_shared<Game>();
  const RecordRead result =
      read_record(path, [&](io::IStream& in) { read_game(in, *game); }, game_record_limit);
  if (result.ok) {
    game_ = std::move(game);
    return true;
  }

  // A game that failed half-way is never played; the file is never lost.
  game.reset();
  mode_.clear();
  last_error_ = result.missing ? "Saved game is missing: " + path
                               : "Saved game cannot be read: " + result.error;
  report(last_error_);
  if (!result.missing) {
    tell_if_not_a_file_(path);
    // A link of the player's stays and leads to the game until the next
    // save there: kept once, told once.
    const properties::KeptFile kept = properties::put_damaged_aside(path);
    damaged_path_ = kept.path;
    if (!damaged_path_.empty() && !kept.earlier) damaged_games_.push_back(damaged_path_);
  }
  return false;
}

bool ProfileGames::save_autosave() {
  if (!game_) return false;
  const std::string path = autosave_path(mode_);
  last_error_.clear();
  std::string bytes;
  try {
    bytes = record_file_bytes([&](io::OStream& out) { write_game(out, *game_); });
  } catch (const std::exception& error) {
    last_error_ = error.what();
  }
  if (bytes.empty()) {
    if (last_error_.empty()) last_error_ = "Saved game could not be written: " + path;
    report(last_error_);
    write_failures_.push_back(write_failure(path, last_error_));
    return false;
  }
  std::string why;
  if (!file_holds(path, bytes) &&
      !platform::WriteFileAtomically(path, bytes.data(), bytes.size(), &why)) {
    last_error_ = why.empty() ? "Saved game could not be written: " + path : why;
    report(last_error_);
    write_failures_.push_back(write_failure(path, why));
    return false;
  }
  return true;
}

bool ProfileGames::save_slot(int n) {
  if (!game_) return false;
  // The list is read before the record changes, so "slots.dat" keeps the
  // other slots' records.
  SavedSlots& list = slots(mode_);
  if (n < 0 || n >= list.slot_count()) return false;
  const std::string path = slot_path(mode_, n);
  last_error_.clear();
  std::string bytes;
  try {
    bytes = record_file_bytes([&](io::OStream& out) { write_game(out, *game_); });
  } catch (const std::exception& error) {
    last_error_ = error.what();
  }
  // The slot's old game is put back should the list not follow: the list
  // never describes a game the slot does not hold.
  std::string old_bytes;
  const bool had_file = file_exists(path) && read_file_bytes(path, old_bytes, game_record_limit);
  const SaveSlotInfo old_record = list.slot(n);
  std::string why;
  if (bytes.empty() || !platform::WriteFileAtomically(path, bytes.data(), bytes.size(), &why)) {
    if (last_error_.empty()) last_error_ = why.empty() ? "Save slot could not be written: " + path : why;
    report(last_error_);
    write_failures_.push_back(write_failure(path, last_error_));
    return false;
  }
  SaveSlotInfo& record = list.slot(n);
  record.difficulty = game_->difficulty();
  record.day = game_->day_of_play();
  // A list left behind by a save cut off after the slot's file differs
  // from it by the sum, however coarse the disk's clock.
  record.file_sum = content_sum(bytes);
  record.has_sum = true;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  if (file_time(path, low, high)) {
    record.time_low = low;
    record.time_high = high;
  }
  WriteFailure failure;
  if (!write_record_file(slots_path(mode_), [&](io::OStream& out) { list.write(out); }, &failure)) {
    last_error_ = "Slot list could not be written: " + slots_path(mode_) + ": " + failure.reason;
    report(last_error_);
    write_failures_.push_back(failure);
    list.slot(n) = old_record;
    std::error_code error;
    if (!had_file) {
      fs::remove(path, error);
    } else if (!platform::WriteFileAtomically(path, old_bytes.data(), old_bytes.size())) {
      report("The slot's earlier game could not be put back: " + path);
    }
    return false;
  }
  return true;
}

SavedSlots& ProfileGames::slots(const std::string& mode) {
  auto found = slot_lists_.find(mode);
  if (found != slot_lists_.end()) return *found->second;
  auto list = std::make_shared<SavedSlots>();
  const std::string path = slots_path(mode);
  const RecordRead result = read_record(path, [&](io::IStream& in) { list->read(in); });
  // A short list (an older or a damaged file) still offers every slot.
  list->ensure_count(SavedSlots::initial_count);
  bool changed = !result.ok && !result.missing;
  if (changed) {
    report("Slot list is damaged: " + result.error);
    damaged_slots_path_ = properties::keep_damaged_copy(path);
  }
  slot_lists_[mode] = list;
  // The slots' files are the truth: a list that is missing, damaged, or
  // older than a slot's file (a save cut off between the two writes) is
  // made to describe what each slot holds, and written again.
  // A damaged list's records are not trusted at all.
  const bool trust = result.ok || result.missing;
  for (int n = 0; n < list->slot_count(); ++n)
    changed = follow_slot_file_(mode, n, trust) || changed;
  if (changed) write_slots_(mode);
  return *list;
}

void ProfileGames::tell_if_not_a_file_(const std::string& path) {
  if (const std::string standing = platform::NotOwnFile(path); !standing.empty())
    write_failures_.push_back(write_failure(path, standing));
}

bool ProfileGames::follow_slot_file_(const std::string& mode, int n, bool trust_record) {
  SaveSlotInfo& record = slot_lists_.at(mode)->slot(n);
  const std::string path = slot_path(mode, n);
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  if (!file_exists(path) || !file_time(path, low, high)) {
    tell_if_not_a_file_(path);
    if (record.is_empty()) return false;
    record = SaveSlotInfo();
    return true;
  }
  // The record was taken from this very file when its time and its sum are
  // the file's: a time alone may be a second's worth of saves.
  std::string bytes;
  const bool read = read_file_bytes(path, bytes, game_record_limit);
  const std::uint32_t sum = content_sum(bytes);
  if (trust_record && read && !record.is_empty() && record.time_low == low &&
      record.time_high == high && record.has_sum && record.file_sum == sum)
    return false;
  SaveSlotInfo described;
  described.time_low = low;
  described.time_high = high;
  described.file_sum = sum;
  described.has_sum = read;
  const RecordRead described_read = describe_slot_(path, described);
  if (!described_read.ok) {
    // The slot's game cannot be read: kept aside, the player told, the
    // slot empty.
    report("Saved game cannot be read: " + described_read.error);
    const properties::KeptFile kept =
        described_read.missing ? properties::KeptFile() : properties::put_damaged_aside(path);
    if (!kept.path.empty() && !kept.earlier) damaged_games_.push_back(kept.path);
    const bool was_listed = !record.is_empty();
    record = SaveSlotInfo();
    return was_listed;
  }
  record = described;
  return true;
}

bool ProfileGames::write_slots_(const std::string& mode) {
  const SavedSlots& list = *slot_lists_.at(mode);
  WriteFailure failure;
  if (write_record_file(slots_path(mode), [&](io::OStream& out) { list.write(out); }, &failure))
    return true;
  report("Slot list could not be written: " + slots_path(mode) + ": " + failure.reason);
  write_failures_.push_back(failure);
  return false;
}

bool ProfileGames::describe_autosave(const std::string& mode, SaveSlotInfo& record) const {
  return has_autosave(mode) && describe_slot_(autosave_path(mode), record).ok;
}

RecordRead ProfileGames::describe_slot_(const std::string& path, SaveSlotInfo& record) const {
  // The day and difficulty are read from the slot's own game. Reading sets
  // the process-wide settings a game steers, so the held game takes them
  // back afterwards.
  RecordRead read;
  {
    Game game;
    read = read_record(path, [&](io::IStream& in) { read_game(in, game); }, game_record_limit);
    if (read.ok) {
      record.difficulty = game.difficulty();
      record.day = game.day_of_play();
    }
  }
  if (game_) game_->restore_process_settings();
  return read;
}

std::vector<std::string> ProfileGames::take_damaged_games() {
  std::vector<std::string> kept;
  kept.swap(damaged_games_);
  return kept;
}

std::vector<WriteFailure> ProfileGames::take_write_failures() {
  std::vector<WriteFailure> failures;
  failures.swap(write_failures_);
  return failures;
}

std::string ProfileGames::take_damaged_slots_copy() {
  std::string copy;
  copy.swap(damaged_slots_path_);
  return copy;
}

void ProfileGames::drop_game() {
  mode_.clear();
  game_.reset();
}

void ProfileGames::delete_autosave() {
  if (!mode_.empty()) {
    std::error_code error;
    fs::remove(autosave_path(mode_), error);
  }
  drop_game();
}

// --- GameSession -----------------------------------------------------------------------

struct GameSession::Impl {
  Impl(GameSession* owner, App* app, const std::string& profiles, const std::string& old_profiles)
      : app(app), user_manager(profiles, old_profiles), owner(owner),
        profiles_folder(profiles), old_profiles_folder(old_profiles) {}

  App* app;
  std::unique_ptr<ProfileGames> games;
  std::shared_ptr<User> user;
  UserManager user_manager;
  std::shared_ptr<tandel::BasicScreen> choice_screen;
  std::unique_ptr<GameStarter> starter;
  std::shared_ptr<tandel::BasicScreen> message_screen;
  tandel::BasicScreen* main_menu = nullptr;
  bool end_game_requested = false;
  int pending_load = -1;
  // Not yet told, oldest first; kept in "notices.dat" until told.
  std::vector<DamageNotice> damage_notices;
  // What failed to be written and why, told this run: a full disk fails
  // every write, and each thing lost is told once.
  std::set<std::string> told_writes;
  // Whether "notices.dat" could not be kept, told this run.
  bool notices_fault_told = false;
  // Something the game did not make stands at "notices.dat" (a link, a
  // pipe, a folder): left as it is this run, never read, written or removed.
  bool notices_left_alone = false;
  // The marks of what the close saves that could not be written.
  std::vector<WriteFailure> close_mark_failures;
  std::shared_ptr<tandel::BasicScreen> notice_screen;
  bool saving_stopped = false;
  // Whether the player was told this run that the folder cannot be written.
  bool folder_told = false;
  std::optional<DamageNotice> folder_notice;
  GameSession* owner;
  std::string profiles_folder;
  std::string old_profiles_folder;
  // The session's own hooks; an empty one falls back to the default one in
  // force when it is asked for (the screens layer may install late).
  SessionScreens own_screens;
};

GameSession::GameSession(App* app, std::string profiles_folder, std::string old_profiles_folder)
    : impl_(std::make_unique<Impl>(this, app, profiles_folder, old_profiles_folder)) {
  if (!create_game_starter(ProfileGames::adventure)) register_adventure_starter();
  live_session() = this;
  check_folder_();
  // What an earlier run found and could not tell.
  std::error_code error;
  if (!platform::NotOwnFile(notices_path_()).empty()) {
    // Not a file the game made nor a link of the player's to one: never
    // followed nor replaced, and nothing said now can be kept for the next
    // start.
    impl_->notices_left_alone = true;
    report("Notices cannot be kept: \"" + notices_path_() +
           "\" is not a file; it is left as it is");
    note_notices_fault_("\"notices.dat\" there is not a file");
  } else {
    std::vector<DamageNotice> kept;
    const RecordRead read = read_record(notices_path_(), [&](io::IStream& in) {
      read_damage_notices(in, kept);
    });
    if (read.ok) {
      impl_->damage_notices = std::move(kept);
    } else if (!read.missing) {
      report("Notices of the last run cannot be read: " + read.error);
      // Kept aside, its bytes whole, unless a kept one stands there already;
      // a link of the player's stays, written through at the next save.
      const platform::KeptAside kept =
          platform::KeepAside(notices_path_(), [](const std::string& base, int n) {
            return n == 1 ? base + ".damaged" : std::string();
          });
      if (kept.path.empty() && !fs::is_symlink(notices_path_(), error))
        fs::remove(notices_path_(), error);
    }
  }
  take_close_marks_();
}

std::string GameSession::close_mark_path_(const std::string& what, bool failed) const {
  return impl_->profiles_folder + "/close_" + what + (failed ? ".failed" : ".mark");
}

void GameSession::take_close_marks_() {
  // A mark the last run failed to clear at its close tells what it could
  // not save then; one it left as it was (a run killed) tells nothing.
  bool added = false;
  for (const char* what : {"profile", "game", "settings"}) {
    std::error_code error;
    fs::remove(close_mark_path_(what, false), error);
    const std::string failed = close_mark_path_(what, true);
    std::vector<DamageNotice> told;
    if (!read_record_file(failed, [&](io::IStream& in) { read_damage_notices(in, told); })) {
      fs::remove(failed, error);
      continue;
    }
    for (DamageNotice& notice : told) {
      notice.file = (fs::path(impl_->profiles_folder) / notice.file).lexically_normal().string();
      // The close's own notice, with the disk's reason, was kept after all.
      const bool known = std::any_of(
          impl_->damage_notices.begin(), impl_->damage_notices.end(), [&](const DamageNotice& n) {
            // The settings are one file: any failure kept of it tells this one.
            return n.kind == "write_" + std::string(what) &&
                   (n.file == notice.file || std::string(what) == "settings");
          });
      if (notice.kind == "close_" + std::string(what) && !known) {
        impl_->damage_notices.push_back(std::move(notice));
        added = true;
      }
    }
    // Kept in the notices file from here on; told once.
    if (!added || save_notices_()) fs::remove(failed, error);
  }
}

void GameSession::update_close_marks_() {
  // Room for what the close may fail to save is made now, while a failure
  // can still be told: a mark per thing the close saves, naming its folder.
  const auto mark = [this](const std::string& what, const std::string& folder) {
    const std::string path = close_mark_path_(what, false);
    std::error_code error;
    if (folder.empty()) {
      fs::remove(path, error);
      return;
    }
    // The folder is kept below the profiles folder: a mark's bytes do not
    // depend on where the user's data lives.
    const fs::path whole = fs::path(folder).lexically_normal();
    const fs::path below = whole.lexically_relative(fs::path(impl_->profiles_folder).lexically_normal());
    const std::vector<DamageNotice> notice = {
        {"close_" + what, (below.empty() ? whole : below).string(), {}, 0}};
    WriteFailure failure;
    if (!write_record_file(path, [&](io::OStream& out) { write_damage_notices(out, notice); },
                           &failure))
      impl_->close_mark_failures.push_back(failure);
  };
  const bool has_user = impl_->user && impl_->games;
  mark("profile", has_user ? impl_->games->folder() : std::string());
  const bool has_game = has_user && impl_->games->has_game();
  mark("game", has_game ? fs::path(impl_->games->autosave_path(impl_->games->mode()))
                              .parent_path()
                              .string()
                        : std::string());
  mark("settings", fs::path(tandel::user_file_path("config")).lexically_normal().string());
  if (!impl_->close_mark_failures.empty()) collect_notices_();
}

void GameSession::settings_saved_at_close(bool saved) {
  const std::string mark = close_mark_path_("settings", false);
  std::error_code error;
  // A failure of theirs told in this run (as Options kept them) is known.
  const bool told = std::any_of(impl_->told_writes.begin(), impl_->told_writes.end(),
                                [](const std::string& t) { return t.rfind("settings: ", 0) == 0; });
  if (saved || told || !fs::is_regular_file(mark, error)) {
    fs::remove(mark, error);
    return;
  }
  if (::rename(mark.c_str(), close_mark_path_("settings", true).c_str()) != 0)
    report("The settings could not be saved at the close, and cannot be told at the next start");
}

void GameSession::note_notices_fault_(const std::string& reason) {
  if (impl_->notices_fault_told) return;
  impl_->notices_fault_told = true;
  impl_->damage_notices.push_back(
      {"write_notices", fs::path(impl_->profiles_folder).lexically_normal().string(), reason, 0});
}

void GameSession::check_folder_() {
  if (impl_->folder_told || impl_->folder_notice) return;
  const std::string reason = impl_->user_manager.write_fault();
  if (reason.empty()) return;
  const std::string folder = fs::path(impl_->profiles_folder).lexically_normal().string();
  report("Players and saved games cannot be kept: " + folder + " cannot be written: " + reason);
  impl_->folder_notice = DamageNotice{"folder", folder, reason, 0};
}

std::optional<DamageNotice> GameSession::take_folder_notice() {
  std::optional<DamageNotice> notice;
  notice.swap(impl_->folder_notice);
  if (notice) impl_->folder_told = true;
  return notice;
}

GameSession::~GameSession() {
  try {
    close_();
  } catch (const std::exception& error) {
    report(std::string("Autosave at the end of the session failed: ") + error.what());
  }
  // The starter's screens and the game go before the holder.
  impl_->notice_screen.reset();
  impl_->starter.reset();
  impl_->choice_screen.reset();
  impl_->message_screen.reset();
  impl_->games.reset();
  if (live_session() == this) live_session() = nullptr;
}

void GameSession::close_() {
  // The last save: each part that fails keeps its mark, made when there was
  // room, so that the next start tells it even when nothing more can be
  // written now.
  std::vector<std::string> unsaved;
  std::error_code error;
  const auto settle = [&](const std::string& what, bool saved) {
    const std::string mark = close_mark_path_(what, false);
    if (saved) {
      fs::remove(mark, error);
      return;
    }
    if (!fs::is_regular_file(mark, error) ||
        ::rename(mark.c_str(), close_mark_path_(what, true).c_str()) != 0)
      unsaved.push_back(what);
  };
  std::string game_folder;
  if (impl_->user && !may_save()) {
    // Nothing to tell of a save not made: the run said it.
    fs::remove(close_mark_path_("profile", false), error);
    fs::remove(close_mark_path_("game", false), error);
  } else if (impl_->user) {
    settle("profile", impl_->user_manager.save_user(*impl_->user));
    const bool has_game = impl_->games && impl_->games->has_game();
    if (has_game)
      game_folder = fs::path(impl_->games->autosave_path(impl_->games->mode()))
                        .parent_path()
                        .lexically_normal()
                        .string();
    settle("game", !has_game || impl_->games->save_autosave());
  }
  collect_notices_();
  const bool kept = impl_->damage_notices.empty() || save_notices_();
  const auto has_mark = [&](const std::string& what) {
    return fs::is_regular_file(close_mark_path_(what, true), error);
  };
  for (const char* what : {"profile", "game"}) {
    // The notices file holds the close's own failure with the disk's reason.
    const bool told = kept && std::any_of(impl_->damage_notices.begin(),
                                          impl_->damage_notices.end(), [&](const DamageNotice& n) {
                                            return n.kind == "write_" + std::string(what);
                                          });
    if (told) fs::remove(close_mark_path_(what, true), error);
  }
  if (kept) return;
  // What neither the notices file nor a mark keeps for the next start is
  // said here, in one line: there is nothing else left to say it with.
  std::vector<std::string> lost;
  for (const std::string& what : unsaved)
    lost.push_back(what == "game" ? "the saved game in " + game_folder
                                  : "the player profile in " + impl_->games->folder());
  for (const DamageNotice& notice : impl_->damage_notices) {
    const bool covered = notice.kind == "write_notices" ||
                         (notice.kind == "write_game" && has_mark("game")) ||
                         (notice.kind == "write_profile" && has_mark("profile"));
    if (!covered) {
      lost.push_back("what the player was to be told of " + notice.file);
      break;
    }
  }
  if (lost.empty()) return;
  std::string line = "velmora: " + lost.front();
  for (std::size_t i = 1; i < lost.size(); ++i) line += ", " + lost[i];
  line += " could not be saved, and nothing could be kept to tell it at the next start\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

GameSession* GameSession::instance() { return live_session(); }

void GameSession::set_screens(SessionScreens screens) { impl_->own_screens = std::move(screens); }

SessionScreens GameSession::screens() const {
  const SessionScreens& own = impl_->own_screens;
  const SessionScreens& fallback = default_session_screens();
  SessionScreens merged;
  merged.screen_system = own.screen_system ? own.screen_system : fallback.screen_system;
  merged.new_or_continue = own.new_or_continue ? own.new_or_continue : fallback.new_or_continue;
  merged.select_difficulty =
      own.select_difficulty ? own.select_difficulty : fallback.select_difficulty;
  merged.global_map = own.global_map ? own.global_map : fallback.global_map;
  merged.message = own.message ? own.message : fallback.message;
  merged.attack_cursor = own.attack_cursor ? own.attack_cursor : fallback.attack_cursor;
  merged.notice = own.notice ? own.notice : fallback.notice;
  return merged;
}

void GameSession::set_user(std::shared_ptr<User> user) {
  // What the last profile's games found damaged is still told.
  collect_notices_();
  impl_->user = std::move(user);
  impl_->starter.reset();
  impl_->games.reset();
  if (!impl_->user) {
    update_close_marks_();
    return;
  }
  const std::string relative = "/" + impl_->user->id();
  // A saved game of the old profiles folder is copied over, never overwriting.
  if (!impl_->old_profiles_folder.empty()) {
    const std::string old_file = impl_->old_profiles_folder + relative + "/adventure.game";
    const std::string new_file = impl_->profiles_folder + relative + "/adventure.game";
    if (!file_exists(new_file) && file_exists(old_file)) {
      std::error_code error;
      fs::create_directories(impl_->profiles_folder + relative, error);
      fs::copy_file(old_file, new_file, fs::copy_options::skip_existing, error);
    }
  }
  impl_->games = std::make_unique<ProfileGames>(impl_->profiles_folder + relative);
  update_close_marks_();
}

bool GameSession::has_user() const { return impl_->user != nullptr; }
const std::shared_ptr<User>& GameSession::user() const { return impl_->user; }
UserManager& GameSession::user_manager() { return impl_->user_manager; }
App* GameSession::app() const { return impl_->app; }
const std::string& GameSession::profiles_folder() const { return impl_->profiles_folder; }

std::shared_ptr<Game> GameSession::game() const {
  return impl_->games ? impl_->games->game() : nullptr;
}

ProfileGames* GameSession::saved_slots() const { return impl_->games.get(); }

SavedSlots* GameSession::slots() { return impl_->games ? &impl_->games->slots() : nullptr; }

bool GameSession::play(const std::string& mode) {
  if (!impl_->games) return false;
  // A mode nobody can start is not offered at all.
  if (!create_game_starter(mode)) {
    report("No game starter for the mode \"" + mode + "\"");
    return false;
  }
  if (!impl_->games->has_autosave(mode)) return start(mode, true);
  impl_->choice_screen.reset();
  if (const auto make = screens().new_or_continue) {
    impl_->choice_screen = make(
        *this, [this, mode](int result) { on_new_or_continue(mode, result); });
    if (impl_->choice_screen) push_screen(*impl_->choice_screen, true);
  }
  return true;
}

void GameSession::on_new_or_continue(const std::string& mode, int result) {
  switch (result) {
    case static_cast<int>(NewOrContinueResult::new_game):
      start(mode, true);
      return;
    case static_cast<int>(NewOrContinueResult::continue_game):
      start(mode, false);
      return;
    case static_cast<int>(NewOrContinueResult::cancel):
      return;
    default:
      throw std::runtime_error("Unknown new_or_continue_game_result");
  }
}

bool GameSession::start(const std::string& mode, bool is_new) {
  if (!impl_->games) return false;
  impl_->starter.reset();
  if (is_new) {
    impl_->games->new_game(mode);
  } else {
    impl_->games->load_autosave(mode);
  }
  if (!impl_->games->has_game()) {
    collect_notices_();
    return false;
  }
  update_close_marks_();
  impl_->starter = create_game_starter(mode);
  if (impl_->starter) impl_->starter->start(this, is_new);
  return true;
}

bool GameSession::load_pending(int request) {
  if (!impl_->games || request < 0) return false;
  impl_->starter.reset();
  if (request == 0) {
    impl_->games->load_autosave(ProfileGames::adventure);
  } else {
    impl_->games->load_slot(ProfileGames::adventure, request - 1);
  }
  if (!impl_->games->has_game()) {
    collect_notices_();
    return false;
  }
  update_close_marks_();
  impl_->starter = create_game_starter(ProfileGames::adventure);
  if (impl_->starter) impl_->starter->start(this, false);
  return true;
}

void GameSession::collect_notices_() {
  std::vector<DamageNotice>& notices = impl_->damage_notices;
  const std::size_t before = notices.size();
  const auto kept_as = [&notices](const char* kind, const std::string& kept) {
    if (!kept.empty()) notices.push_back({kind, fs::path(kept).filename().string(), {}, 0});
  };
  kept_as("profiles", impl_->user_manager.take_damaged_registry_copy());
  std::vector<WriteFailure> failures = impl_->user_manager.take_write_failures();
  if (impl_->games) {
    for (const std::string& kept : impl_->games->take_damaged_games())
      notices.push_back(damaged_game_notice(kept));
    kept_as("slots", impl_->games->take_damaged_slots_copy());
    for (WriteFailure& failure : impl_->games->take_write_failures())
      failures.push_back(std::move(failure));
  }
  kept_as("profile", impl_->user_manager.take_damaged_copy());
  // The settings file as it was kept: a copy beside it (named), the file
  // itself moved aside, or nothing kept.
  using SettingsKept = tandel::ConfigFile::DamagedFile::Kept;
  const tandel::ConfigFile::DamagedFile settings = tandel::user_config().take_damaged_file();
  if (!settings.file.empty()) {
    const std::string at = fs::path(settings.file).lexically_normal().string();
    if (settings.kept == SettingsKept::copy)
      notices.push_back({"settings", settings.file, {}, 0});
    else if (settings.kept == SettingsKept::moved)
      notices.push_back({"settings_moved", at, {}, 0});
    else
      notices.push_back({"read_settings", at, settings.reason, 0});
  }
  platform::RegistryStore& registry = platform::UserRegistry();
  // The store's own file moved aside: told with its folder, where it lies.
  if (const std::string moved = registry.TakeDamagedCopy(); !moved.empty())
    notices.push_back({"settings_moved", fs::path(moved).lexically_normal().string(), {}, 0});
  if (const std::string why = registry.TakeReadFault(); !why.empty())
    notices.push_back(
        {"read_settings", fs::path(registry.File()).lexically_normal().string(), why, 0});
  if (const std::string why = registry.TakeWriteFault(); !why.empty())
    failures.push_back(
        {fs::path(registry.File()).parent_path().lexically_normal().string(), why, "settings"});
  if (auto [folder, reason] = tandel::user_config().take_write_failure(); !folder.empty())
    failures.push_back({fs::path(folder).lexically_normal().string(), reason, "settings"});
  for (WriteFailure& failure : impl_->close_mark_failures) failures.push_back(std::move(failure));
  impl_->close_mark_failures.clear();
  // Writes that keep failing (a full disk fails them all) are told once a
  // run for each thing lost and reason; once the player knows that nothing
  // can be kept, not at all.
  const bool folder_known = impl_->folder_told || impl_->folder_notice;
  for (const WriteFailure& failure : folder_known ? std::vector<WriteFailure>() : failures)
    if (impl_->told_writes.insert(failure.what + ": " + failure.reason).second)
      notices.push_back({"write_" + failure.what, failure.folder, failure.reason, 0});
  if (notices.size() != before) save_notices_();
}

std::string GameSession::notices_path_() const { return impl_->profiles_folder + "/notices.dat"; }

bool GameSession::save_notices_() {
  if (impl_->notices_left_alone) return false;
  // Kept until shown: a run that ends first shows them at the next start.
  std::error_code error;
  // A link of the player's to the file stays: an empty list is written
  // through it instead.
  if (impl_->damage_notices.empty() && !fs::is_symlink(notices_path_(), error)) {
    fs::remove(notices_path_(), error);
    return !error;
  }
  WriteFailure failure;
  if (write_record_file(notices_path_(), [&](io::OStream& out) {
        write_damage_notices(out, impl_->damage_notices);
      }, &failure))
    return true;
  // The failure that made the notice is told in this run already.
  report("Notices cannot be kept: " + notices_path_() + ": " + failure.reason);
  return false;
}

void GameSession::add_notice(DamageNotice notice) {
  impl_->damage_notices.push_back(std::move(notice));
  save_notices_();
}

std::vector<DamageNotice> GameSession::take_damage_notices() {
  collect_notices_();
  std::vector<DamageNotice> notices;
  notices.swap(impl_->damage_notices);
  if (std::optional<DamageNotice> folder = take_folder_notice())
    notices.insert(notices.begin(), *folder);
  if (!notices.empty()) save_notices_();
  return notices;
}

std::vector<DamageNotice> GameSession::take_write_notices() {
  collect_notices_();
  std::vector<DamageNotice> writes;
  std::erase_if(impl_->damage_notices, [&writes](const DamageNotice& notice) {
    if (!notice.kind.starts_with("write") || notice.kind == "write_notices") return false;
    writes.push_back(notice);
    return true;
  });
  if (!writes.empty()) save_notices_();
  return writes;
}

void GameSession::show_next_notice() {
  collect_notices_();
  if (!impl_->folder_notice && impl_->damage_notices.empty()) return;
  const auto find = screens().screen_system;
  tandel::ScreenSystem* system = find ? find(*this) : nullptr;
  if (!system || !system->no_queued_commands() || system->top_screen() == nullptr) return;
  if (impl_->notice_screen) {
    if (system->contains(*impl_->notice_screen)) return;
    impl_->notice_screen.reset();
  }
  const auto make = screens().notice;
  if (!make) return;
  const DamageNotice& next =
      impl_->folder_notice ? *impl_->folder_notice : impl_->damage_notices.front();
  std::shared_ptr<tandel::BasicScreen> screen = make(*this, next);
  if (!screen) return;
  const std::string next_kind = next.kind;
  const std::string next_file = next.file;
  if (impl_->folder_notice) {
    (void)take_folder_notice();
  } else {
    impl_->damage_notices.erase(impl_->damage_notices.begin());
    save_notices_();
  }
  // What the player was told, for whoever reads the log after the run.
  default_information_channel.open_entry()
      << "the player is told: " << next_kind << " \"" << next_file << "\"" << std::endl;
  impl_->notice_screen = std::move(screen);
  system->push_modal_screen(*impl_->notice_screen);
}

bool GameSession::may_save() const {
  return !impl_->saving_stopped && !Quib::DamagedDataFileTold();
}

void GameSession::stop_saving() { impl_->saving_stopped = true; }

bool GameSession::has_last_save() const {
  if (!impl_->games || !impl_->games->has_game()) return false;
  std::error_code error;
  return fs::is_regular_file(impl_->games->autosave_path(impl_->games->mode()), error);
}

bool GameSession::save_slot(int n) {
  if (!impl_->games || !may_save()) return false;
  if (impl_->games->save_slot(n)) return true;
  check_folder_();
  return false;
}

bool GameSession::autosave() {
  if (!impl_->user) return true;
  if (!may_save()) return false;
  bool saved = impl_->user_manager.save_user(*impl_->user);
  if (impl_->games && impl_->games->has_game()) saved = impl_->games->save_autosave() && saved;
  if (!saved) check_folder_();
  return saved;
}

void GameSession::end_game() {
  autosave();
  impl_->starter.reset();
  if (impl_->games) impl_->games->drop_game();
  update_close_marks_();
}

bool GameSession::end_game_requested() const { return impl_->end_game_requested; }
void GameSession::set_end_game_requested(bool requested) { impl_->end_game_requested = requested; }
void GameSession::set_pending_load(int request) { impl_->pending_load = request; }
int GameSession::pending_load() const { return impl_->pending_load; }

void GameSession::set_main_menu(tandel::BasicScreen* screen) { impl_->main_menu = screen; }
tandel::BasicScreen* GameSession::main_menu() const { return impl_->main_menu; }

void GameSession::return_to_main_menu() {
  if (!impl_->main_menu) return;
  const auto find = screens().screen_system;
  tandel::ScreenSystem* system = find ? find(*this) : nullptr;
  if (!system) return;
  system->pop_all_screens();
  system->push_screen(*impl_->main_menu);
}

void GameSession::show_saved_message() {
  const auto make = screens().message;
  if (!make) return;
  impl_->message_screen = make(*this, saved_message_path);
  if (impl_->message_screen) push_screen(*impl_->message_screen, true);
}

const std::shared_ptr<tandel::BasicScreen>& GameSession::choice_screen() const {
  return impl_->choice_screen;
}

GameStarter* GameSession::starter() const { return impl_->starter.get(); }

void GameSession::push_screen(tandel::BasicScreen& screen, bool modal) {
  const auto find = screens().screen_system;
  tandel::ScreenSystem* system = find ? find(*this) : nullptr;
  if (!system) return;
  if (modal) {
    system->push_modal_screen(screen);
  } else {
    system->push_screen(screen);
  }
}

// --- AdventureGameStarter ------------------------------------------------------------------

void AdventureGameStarter::start(GameSession* session, bool is_new) {
  if (!session) return;
  if (!is_new) {
    show_world_map(session);
    return;
  }
  difficulty_screen_.reset();
  const SessionScreens screens = session->screens();
  if (!screens.select_difficulty) return;
  difficulty_screen_ =
      screens.select_difficulty(*session, [this, session] { on_difficulty_selected(session); });
  if (difficulty_screen_) session->push_screen(*difficulty_screen_, true);
}

void AdventureGameStarter::show_world_map(GameSession* session) {
  if (!session) return;
  map_screen_.reset();
  const SessionScreens screens = session->screens();
  if (screens.global_map) {
    map_screen_ = screens.global_map(*session);
    if (map_screen_) session->push_screen(*map_screen_, false);
  }
  std::shared_ptr<Game> game = session->game();
  if (game) game->set_session(session);
  if (session->user() && game) session->user()->add_played_mode(game->name());
}

void AdventureGameStarter::on_difficulty_selected(GameSession* session) {
  if (!session) return;
  if (std::shared_ptr<Game> game = session->game()) score_table(score_key(*game)).save();
  show_world_map(session);
  session->autosave();
}

}  // namespace orvan::velmora
