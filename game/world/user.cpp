#include "game/world/user.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "game/world/record_file.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/damaged_file.h"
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
  out << record_version << shown_hints_ << played_modes_;
  if (medal_operations().write) {
    medal_operations().write(out, medals_);
  } else {
    out << std::int32_t{0} << std::int32_t{0};
  }
}

void User::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version >> shown_hints_;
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

const UserRegistry::Entry& UserRegistry::add(const std::string& name) {
  std::int32_t number = next_id_;
  if (next_id_ < INT32_MAX) {
    ++next_id_;
  } else {
    // The counter cannot grow: the lowest id no profile uses, so that no two
    // profiles ever share a folder.
    auto in_use = [this](std::int32_t id) {
      const std::string text = std::to_string(id);
      return std::any_of(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.id == text; });
    };
    if (in_use(number)) {
      number = 0;
      while (in_use(number)) ++number;
    }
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

bool UserRegistry::load(const std::string& path) {
  entries_.clear();
  names_.clear();
  return read_record_file(path, [&](io::IStream& in) { read(in); });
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
  for (const Entry& entry : entries_) {
    names_.insert(entry.name);
    // A counter behind the ids in use would give a new profile a folder
    // that belongs to another one.
    const long long used = std::stoll(entry.id);
    if (used >= next_id_) next_id_ = static_cast<std::int32_t>(std::min<long long>(used + 1, INT32_MAX));
  }
}

bool UserRegistry::save(const std::string& path) const {
  return write_record_file(path, [&](io::OStream& out) {
    out << next_id_;
    io::write_container(out, entries_,
                        [](io::OStream& s, const Entry& entry) { s << entry.name << entry.id; });
  });
}

// --- UserManager --------------------------------------------------------------

UserManager::UserManager(std::string profiles_folder, std::string old_profiles_folder)
    : folder_(std::move(profiles_folder)), old_folder_(std::move(old_profiles_folder)) {
  adopt_old_file_("users.id");
  registry_.load(users_id_path());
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
  if (read_record_file(path, [&](io::IStream& in) { user->read(in); })) return user;

  platform::OutputDebugText("\nRecreate User: " + name + "\n\n");
  std::error_code error;
  if (fs::exists(path, error)) {
    // Kept for whoever wants to look at it; the next save writes a new one.
    damaged_copy_ = properties::keep_damaged_copy(path);
    if (!damaged_copy_.empty()) fs::remove(path, error);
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

std::shared_ptr<User> UserManager::create_user(const std::string& name) {
  const UserRegistry::Entry& entry = registry_.add(name);
  auto user = std::make_shared<User>(name, entry.id);
  user->fill_missing_medals();
  registry_.save(users_id_path());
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
  registry_.save(users_id_path());
}

bool UserManager::save_user(const User& user) {
  if (!is_decimal_id(user.id())) return false;
  return write_record_file(user_dat_path(user.id()), [&](io::OStream& out) { user.write(out); });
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
  write_record_file(last_logged_user_path(), [&](io::OStream& out) { out << name; });
}

}  // namespace orvan::velmora
