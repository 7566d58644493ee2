#pragma once
// Player profiles: each has a name, a decimal id naming its folder under
// the profiles folder ("<id>/user.dat" and the saved games), the one-time
// hints it has seen, the game modes it has played and its medals.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/world/record_file.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class Medal;
using MedalList = std::vector<std::shared_ptr<Medal>>;

// How a profile's medal list is stored and completed; the medals install
// theirs. Without them a list is stored as an empty one and read past.
struct MedalListOperations {
  std::function<void(io::OStream&, const MedalList&)> write;
  std::function<void(io::IStream&, MedalList&)> read;
  std::function<void(MedalList&)> fill_missing;
};
void set_medal_list_operations(MedalListOperations operations);

class User {
 public:
  // 3: the profile's name follows the version.
  static constexpr std::int32_t record_version = 3;

  User(std::string name, std::string id) : name_(std::move(name)), id_(std::move(id)) {}

  const std::string& name() const { return name_; }
  const std::string& id() const { return id_; }

  void add_shown_hint(const std::string& key) { shown_hints_.insert(key); }
  bool has_shown_hint(const std::string& key) const { return shown_hints_.count(key) != 0; }
  void clear_shown_hints() { shown_hints_.clear(); }
  const std::set<std::string>& shown_hints() const { return shown_hints_; }

  void add_played_mode(const std::string& mode) { played_modes_.insert(mode); }
  bool has_played_mode(const std::string& mode) const { return played_modes_.count(mode) != 0; }

  MedalList& medals() { return medals_; }
  const MedalList& medals() const { return medals_; }
  // Appends a medal of every kind the list lacks.
  void fill_missing_medals();

  // The content of "user.dat": version, name (from version 3), shown hints,
  // played modes (from version 1), medals (from version 2). A user made
  // without a name takes the record's.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  std::string name_;
  std::string id_;
  std::set<std::string> shown_hints_;
  std::set<std::string> played_modes_;
  MedalList medals_;
};

// The list of profiles kept in "users.id".
class UserRegistry {
 public:
  struct Entry {
    std::string name;
    std::string id;
  };

  const std::vector<Entry>& entries() const { return entries_; }
  const std::set<std::string>& names() const { return names_; }
  std::int32_t next_id() const { return next_id_; }

  // The first entry of that name, or null.
  const Entry* find(const std::string& name) const;
  // A new entry with the next id; the id counter never goes back. Numbers
  // `taken` answers true for (folders on the disk) are passed over.
  const Entry& add(const std::string& name, const std::function<bool(std::int32_t)>& taken = {});
  // Lists a profile found on the disk; false when its id or name is in use.
  bool adopt(const std::string& name, const std::string& id);
  bool has_id(const std::string& id) const;
  // Takes the entry of that id out of the list, keeping the others' order.
  bool remove_id(const std::string& id);
  // The first entry of that name is overwritten by the last one, which goes.
  bool remove(const std::string& name);
  // The entry of that name takes a new one, not empty and not in use.
  bool rename(const std::string& name, const std::string& new_name);

  // Entries whose id is not a plain decimal number are dropped: an id names
  // a folder that deleting a profile removes; so is a second entry of one
  // id. False when the file is missing or damaged: the entries read stay,
  // the counter then only counts their ids.
  bool load(const std::string& path);
  // The content of "users.id" (after the stream header).
  void read(io::IStream& in);
  bool save(const std::string& path, WriteFailure* failure = nullptr) const;

  const std::string& last_user() const { return last_user_; }
  void set_last_user(const std::string& name) { last_user_ = name; }

 private:
  void raise_next_id_above_(const std::string& id);

  std::vector<Entry> entries_;
  std::set<std::string> names_;
  std::int32_t next_id_ = 0;
  std::string last_user_;
};

// Loading, creating, deleting and saving profiles in one profiles folder.
// Files of an earlier profiles folder, when given, are copied over the
// first time they are needed and missing here. A damaged profile list is
// kept aside; numbered folders the list lacks are listed again under the
// name their "user.dat" holds (or, holding saved games without a readable
// one, as "Player <number>"), and a new profile never gets the number of a
// folder on the disk. Temporary files that interrupted writes left
// beside the player's files are removed at start.
class UserManager {
 public:
  explicit UserManager(std::string profiles_folder, std::string old_profiles_folder = {});

  // Null when no profile has the name. A profile whose record is missing
  // or damaged keeps its id, folder and saved games: the damaged file is
  // kept aside and the profile starts again from a new record.
  std::shared_ptr<User> load_user(const std::string& name);
  // A profile whose files cannot be written is listed for this run only.
  std::shared_ptr<User> create_user(const std::string& name);
  // Removes the profile's folder with its saved games.
  void delete_user(const std::string& name);
  // The profile takes a new name, not empty and not in use, keeping its id,
  // folder and saved games; null when it cannot. Like a new profile, one
  // whose files cannot be written goes by the new name for this run.
  std::shared_ptr<User> rename_user(const std::string& name, const std::string& new_name);
  // The name a found folder's profile is listed under: "Player <id>", or
  // "Player <id> (<n>)" from n = 2 when that one is taken.
  static std::string found_profile_name(const std::string& id, int n);
  // Whether the profile goes by the name the game gave its found folder,
  // not one a player chose.
  bool is_named_by_game(const std::string& name) const;
  bool save_user(const User& user);
  // Why files cannot be made in the profiles folder (made when missing):
  // the system's reason; empty when they can.
  std::string write_fault() const;
  const std::string& folder() const { return folder_; }
  // The copy the last recreated profile's damaged record was kept as,
  // then forgotten; empty when none since the last call.
  std::string take_damaged_copy();
  // The same for the profile list ("users.id") found damaged at start.
  std::string take_damaged_registry_copy();
  // The writes of the profiles' files that failed since the last call,
  // oldest first, then forgotten.
  std::vector<WriteFailure> take_write_failures();

  const std::set<std::string>& names() const { return registry_.names(); }
  const UserRegistry& registry() const { return registry_; }
  // Read afresh; empty when the file is missing or unreadable.
  std::string last_user();
  void set_last_user(const std::string& name);

  std::string users_id_path() const;
  std::string last_logged_user_path() const;
  std::string profile_folder(const std::string& id) const;
  std::string user_dat_path(const std::string& id) const;

 private:
  // Copies the file from the old folder when only that one has it.
  void adopt_old_file_(const std::string& relative) const;
  // Removes what interrupted writes of the game's own files left behind.
  void remove_leftovers_() const;
  // The decimal names of the folders in the profiles folder, in order.
  std::vector<std::string> numbered_folders_() const;
  // Lists the profiles whose folders the list lacks; true when one was.
  bool find_lost_profiles_();
  // Whether the profile's folder holds a saved game.
  bool holds_saved_games_(const std::string& id) const;
  // Writes the list, keeping a failure to be told.
  bool save_registry_();
  bool note_write_(bool written, const WriteFailure& failure);

  std::string folder_;
  std::string old_folder_;
  UserRegistry registry_;
  std::string damaged_copy_;
  std::string damaged_registry_copy_;
  std::vector<WriteFailure> write_failures_;
};

}  // namespace orvan::velmora
