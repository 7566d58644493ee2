#include "game/world/user.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "game/world/record_file.h"
#include "libs/core/log_channel.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/damaged_file.h"
#include "platform/atomic_file.h"
#include "platform/debugger.h"

namespace orvan::velmora {

namespace fs = std::filesystem;

namespace {

MedalListOperations& medal_operations() {
  static MedalListOperations operations;
  return operations;
}

bool is_decimal_id(const std::string& id) {
  return !id.empty() && id.size() <= 10 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Makes every folder below `folder` writable so that it can be emptied.
void make_writable(const fs::path& folder) {
  std::error_code error;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
}

}  // namespace

void set_medal_list_operations(MedalListOperations operations) {
  medal_operations() = std::move(operations);
}

// --- User ---------------------------------------------------------------------

void User::fill_missing_medals() {
  if (medal_operations().fill_missing) medal_operations().fill_missing(medals_);
}

void User::write(io::OStream& out) const {
  out << record_version << name_ << shown_hints_ << played_modes_;
  if (medal_operations().write) {
    medal_operations().write(out, medals_);
  } else {
    out << std::int32_t{0} << std::int32_t{0};
  }
}

void User::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version;
  if (in.fail()) return;
  if (version < 0 || version > record_version) return in.setstate(std::ios_base::failbit);
  if (version > 2) {
    std::string name;
    in >> name;
    // The registry names the profile; the record's name finds a profile
    // the registry lost.
    if (name_.empty()) name_ = name;
  }
  in >> shown_hints_;
  if (version > 0) in >> played_modes_;
  if (version > 1) {
    if (medal_operations().read) {
      medal_operations().read(in, medals_);
    } else {
      std::int32_t list_version = 0, count = 0;
      in >> list_version >> count;
    }
    fill_missing_medals();
  }
}

// --- UserRegistry -------------------------------------------------------------

const UserRegistry::Entry* UserRegistry::find(const std::string& name) const {
  for (const Entry& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

const UserRegistry::Entry& UserRegistry::add(const std::string& name,
                                             const std::function<bool(std::int32_t)>& taken) {
  auto in_use = [&](std::int32_t id) { return has_id(std::to_string(id)) || (taken && taken(id)); };
  // Passes over numbers whose folder exists: it belongs to a profile the
  // list lost.
  while (next_id_ < INT32_MAX && in_use(next_id_)) ++next_id_;
  std::int32_t number = next_id_;
  if (next_id_ < INT32_MAX) {
    ++next_id_;
  } else if (in_use(number)) {
    // The counter cannot grow: the lowest id no profile uses, so that no two
    // profiles ever share a folder.
    number = 0;
    while (in_use(number)) ++number;
  }
  entries_.push_back({name, std::to_string(number)});
  names_.insert(name);
  return entries_.back();
}

bool UserRegistry::remove(const std::string& name) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.name == name; });
  if (found == entries_.end()) return false;
  *found = entries_.back();
  entries_.pop_back();
  names_.erase(name);
  return true;
}

bool UserRegistry::rename(const std::string& name, const std::string& new_name) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& e) { return e.name == name; });
  if (found == entries_.end() || new_name.empty() || names_.count(new_name) != 0) return false;
  found->name = new_name;
  names_.erase(name);
  names_.insert(new_name);
  return true;
}

bool UserRegistry::load(const std::string& path) {
  entries_.clear();
  names_.clear();
  next_id_ = 0;
  if (read_record_file(path, [&](io::IStream& in) { read(in); })) return true;
  // What a damaged file says of its counter is not to be trusted; the ids
  // read still count.
  next_id_ = 0;
  for (const Entry& entry : entries_) raise_next_id_above_(entry.id);
  return false;
}

void UserRegistry::read(io::IStream& in) {
  entries_.clear();
  names_.clear();
  std::int32_t next = 0;
  in >> next;
  if (in.fail()) return;
  // Ids are folder names of decimal digits: the counter never goes below 0.
  next_id_ = std::max(next, std::int32_t{0});
  io::read_sequence(in, entries_, [](io::IStream& s, Entry& entry) { s >> entry.name >> entry.id; });
  std::erase_if(entries_, [](const Entry& e) { return !is_decimal_id(e.id); });
  // Two profiles never share a folder: a repeated id keeps its first owner.
  std::set<std::string> ids;
  std::erase_if(entries_, [&ids](const Entry& e) { return !ids.insert(e.id).second; });
  for (const Entry& entry : entries_) {
    names_.insert(entry.name);
    raise_next_id_above_(entry.id);
  }
}

bool UserRegistry::remove_id(const std::string& id) {
  auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
  if (found == entries_.end()) return false;
  const std::string name = found->name;
  entries_.erase(found);
  if (!find(name)) names_.erase(name);
  return true;
}

bool UserRegistry::has_id(const std::string& id) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
}

bool UserRegistry::adopt(const std::string& name, const std::string& id) {
  if (!is_decimal_id(id) || has_id(id) || names_.count(name) != 0) return false;
  entries_.push_back({name, id});
  names_.insert(name);
  raise_next_id_above_(id);
  return true;
}

void UserRegistry::raise_next_id_above_(const std::string& id) {
  if (!is_decimal_id(id)) return;
  // A counter behind an id in use would give a new profile a folder that
  // belongs to another one.
  const long long used = std::stoll(id);
  if (used >= next_id_)
    next_id_ = static_cast<std::int32_t>(std::min<long long>(used + 1, INT32_MAX));
}

bool UserRegistry::save(const std::string& path, WriteFailure* failure) const {
  return write_record_file(path, [&](io::OStream& out) {
    out << next_id_;
    io::write_container(out, entries_,
                        [](io::OStream& s, const Entry& entry) { s << entry.name << entry.id; });
  }, failure);
}

// --- UserManager --------------------------------------------------------------

UserManager::UserManager(std::string profiles_folder, std::string old_profiles_folder)
    : folder_(std::move(profiles_folder)), old_folder_(std::move(old_profiles_folder)) {
  remove_leftovers_();
  adopt_old_file_("users.id");
  const std::string path = users_id_path();
  bool changed = false;
  std::error_code error;
  if (!registry_.load(path) && fs::exists(path, error)) {
    // Kept before the list is written again from what could be read.
    damaged_registry_copy_ = properties::keep_damaged_copy(path);
    platform::OutputDebugText("\nDamaged profile list: " + path + "\n\n");
    changed = true;
  }
  changed = find_lost_profiles_() || changed;
  if (changed) save_registry_();
}

bool UserManager::save_registry_() {
  WriteFailure failure;
  return note_write_(registry_.save(users_id_path(), &failure), failure);
}

bool UserManager::note_write_(bool written, const WriteFailure& failure) {
  if (!written) write_failures_.push_back(failure);
  return written;
}

std::vector<WriteFailure> UserManager::take_write_failures() {
  std::vector<WriteFailure> failures;
  failures.swap(write_failures_);
  return failures;
}

void UserManager::remove_leftovers_() const {
  // Only the game's own files have leftovers removed, and only here.
  remove_temporary_leftovers(folder_, [](const std::string& base) {
    return base == "users.id" || base == "last_logged_user.dat" || base == "notices.dat" ||
           base == "close_profile.mark" || base == "close_game.mark" ||
           (base.size() > 3 && base.ends_with(".hs"));
  });
  for (const std::string& id : numbered_folders_()) {
    const std::string profile = profile_folder(id);
    remove_temporary_leftovers(profile, [](const std::string& base) { return base == "user.dat"; });
    std::error_code error;
    for (fs::directory_iterator it(profile + "/saved_games", error), end; !error && it != end;
         it.increment(error)) {
      std::error_code ignored;
      // A link of the player's to a folder is where that mode's saves are
      // written: swept through, the link itself left.
      if (!it->is_directory(ignored)) continue;
      remove_temporary_leftovers(it->path().string(), [](const std::string& base) {
        if (base == "autosave.game" || base == "slots.dat") return true;
        // "slot_<n>.game"
        constexpr std::string_view head = "slot_", tail = ".game";
        if (base.size() <= head.size() + tail.size() || !base.starts_with(head) ||
            !base.ends_with(tail))
          return false;
        const std::string_view number(base.data() + head.size(),
                                      base.size() - head.size() - tail.size());
        return std::all_of(number.begin(), number.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
      });
    }
  }
}

std::vector<std::string> UserManager::numbered_folders_() const {
  std::vector<std::string> ids;
  std::error_code error;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    const std::string id = it->path().filename().string();
    if (is_decimal_id(id) && it->is_directory(ignored)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
    return std::stoll(a) < std::stoll(b);
  });
  return ids;
}

bool UserManager::find_lost_profiles_() {
  bool found = false;
  for (const std::string& id : numbered_folders_()) {
    if (registry_.has_id(id)) continue;
    // The profile's record names it. A folder without a readable one keeps
    // its number, never handed out again; one that holds saved games is
    // offered back under a name of its own, so that they are never hidden.
    User lost("", id);
    std::string name;
    if (read_record_file(user_dat_path(id), [&](io::IStream& in) { lost.read(in); }))
      name = lost.name();
    if (name.empty() || registry_.names().count(name) != 0) {
      if (!holds_saved_games_(id)) continue;
      name = found_profile_name(id, 1);
      for (int n = 2; registry_.names().count(name) != 0; ++n) name = found_profile_name(id, n);
    }
    if (registry_.adopt(name, id)) {
      platform::OutputDebugText("\nFound profile " + name + " in folder " + id + "\n\n");
      found = true;
    }
  }
  return found;
}

bool UserManager::holds_saved_games_(const std::string& id) const {
  std::error_code error;
  // The saves lie a mode's folder deep, which may be a link of the player's
  // to a folder: followed, and no deeper (links may lead in circles).
  for (fs::recursive_directory_iterator it(profile_folder(id) + "/saved_games",
                                           fs::directory_options::follow_directory_symlink, error),
       end;
       !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && it->path().extension() == ".game") return true;
    if (it.depth() >= 1) it.disable_recursion_pending();
  }
  return false;
}

std::string UserManager::found_profile_name(const std::string& id, int n) {
  const std::string name = "Player " + id;
  return n <= 1 ? name : name + " (" + std::to_string(n) + ")";
}

bool UserManager::is_named_by_game(const std::string& name) const {
  const UserRegistry::Entry* entry = registry_.find(name);
  if (!entry) return false;
  const std::string own = found_profile_name(entry->id, 1);
  return name == own || (name.starts_with(own + " (") && name.ends_with(")"));
}

std::shared_ptr<User> UserManager::rename_user(const std::string& name,
                                               const std::string& new_name) {
  if (!registry_.rename(name, new_name)) return nullptr;
  // The list is written first: a record naming the profile anew is then
  // never without a list that does.
  save_registry_();
  if (last_user() == name) set_last_user(new_name);
  std::shared_ptr<User> user = load_user(new_name);
  if (user) save_user(*user);
  return user;
}

std::string UserManager::users_id_path() const { return folder_ + "/users.id"; }
std::string UserManager::last_logged_user_path() const { return folder_ + "/last_logged_user.dat"; }
std::string UserManager::profile_folder(const std::string& id) const { return folder_ + "/" + id; }
std::string UserManager::user_dat_path(const std::string& id) const {
  return profile_folder(id) + "/user.dat";
}

void UserManager::adopt_old_file_(const std::string& relative) const {
  if (old_folder_.empty()) return;
  std::error_code error;
  const fs::path target = folder_ + "/" + relative;
  const fs::path source = old_folder_ + "/" + relative;
  if (fs::exists(target, error) || !fs::is_regular_file(source, error)) return;
  fs::create_directories(target.parent_path(), error);
  fs::copy_file(source, target, fs::copy_options::skip_existing, error);
}

std::shared_ptr<User> UserManager::load_user(const std::string& name) {
  const UserRegistry::Entry* entry = registry_.find(name);
  if (!entry) return nullptr;
  const std::string id = entry->id;
  adopt_old_file_(id + "/user.dat");
  const std::string path = user_dat_path(id);
  auto user = std::make_shared<User>(name, id);
  const RecordRead result = read_record(path, [&](io::IStream& in) { user->read(in); });
  if (result.ok) return user;
  if (!result.missing)
    default_error_channel.open_entry() << "Profile cannot be read: " << result.error << std::endl;

  platform::OutputDebugText("\nRecreate User: " + name + "\n\n");
  std::error_code error;
  if (fs::exists(path, error)) {
    // Kept for whoever wants to look at it; the next save writes a new one
    // (through a link of the player's, which stays).
    const properties::KeptFile kept = properties::put_damaged_aside(path);
    if (!kept.earlier) damaged_copy_ = kept.path;
  }
  user = std::make_shared<User>(name, id);
  user->fill_missing_medals();
  save_user(*user);
  return user;
}

std::string UserManager::take_damaged_copy() {
  std::string copy;
  copy.swap(damaged_copy_);
  return copy;
}

std::string UserManager::take_damaged_registry_copy() {
  std::string copy;
  copy.swap(damaged_registry_copy_);
  return copy;
}

std::string UserManager::write_fault() const {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) return error.message();
  // A file made where the list's next copy would be, so that one a kill
  // leaves behind is swept at the next start.
  std::string probe;
  const int fd = platform::CreateTemporaryBeside(users_id_path(), probe);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

std::shared_ptr<User> UserManager::create_user(const std::string& name) {
  const std::vector<std::string> folders = numbered_folders_();
  const std::set<std::string> on_disk(folders.begin(), folders.end());
  const UserRegistry::Entry& entry = registry_.add(
      name, [&on_disk](std::int32_t id) { return on_disk.count(std::to_string(id)) != 0; });
  auto user = std::make_shared<User>(name, entry.id);
  user->fill_missing_medals();
  // The record names the folder's profile should the list lose it. A
  // profile that cannot be kept lives for this run (the failed write is
  // told), leaving no half-made folder behind.
  if (!save_user(*user) || !save_registry_()) {
    std::error_code error;
    fs::remove_all(profile_folder(user->id()), error);
  }
  return user;
}

void UserManager::delete_user(const std::string& name) {
  if (const UserRegistry::Entry* entry = registry_.find(name)) {
    const fs::path folder = profile_folder(entry->id);
    std::error_code error;
    if (fs::exists(folder, error)) {
      make_writable(folder);
      fs::remove_all(folder, error);
    }
    registry_.remove(name);
  }
  save_registry_();
}

bool UserManager::save_user(const User& user) {
  if (!is_decimal_id(user.id())) return false;
  WriteFailure failure;
  return note_write_(write_record_file(user_dat_path(user.id()),
                                       [&](io::OStream& out) { user.write(out); }, &failure),
                     failure);
}

std::string UserManager::last_user() {
  adopt_old_file_("last_logged_user.dat");
  std::string name;
  if (!read_record_file(last_logged_user_path(), [&](io::IStream& in) { in >> name; }))
    name.clear();
  registry_.set_last_user(name);
  return name;
}

void UserManager::set_last_user(const std::string& name) {
  registry_.set_last_user(name);
  WriteFailure failure;
  note_write_(
      write_record_file(last_logged_user_path(), [&](io::OStream& out) { out << name; }, &failure),
      failure);
}

}  // namespace orvan::velmora
