#include "game/app/data_paths.h"

#include <exception>
#include <map>
#include <memory>
#include <optional>

#include "framework/util/xml_reader.h"
#include "libs/config/skin_settings.h"
#include "libs/io/file_system.h"
#include "platform/user_folders.h"

namespace orvan::velmora {
namespace {

struct Cache {
  std::optional<std::string> default_scores;
  std::optional<std::string> profiles;
  std::optional<std::string> old_profiles;
  std::string publisher;
  std::unique_ptr<tandel::xml::Document> items;
  std::unique_ptr<tandel::xml::Document> skills;
  std::map<std::string, std::unique_ptr<tandel::xml::Document>> locations;
};

Cache& cache() {
  static Cache c;
  return c;
}

// The new path of a player file; the old copy is brought over when only it exists.
std::string with_copy_over(const std::string& file_name) {
  const std::string fresh = profiles_folder() + "/" + file_name;
  const std::string old = old_profiles_folder() + "/" + file_name;
  if (!path_exists(fresh.c_str()) && path_exists(old.c_str()))
    (void)copy_file_making_dirs(old.c_str(), fresh.c_str(), false);
  return fresh;
}

// True when the file reads to its end with every element closed.
bool reads_whole(const std::string& path) {
  Quib::XMLParser parser;
  try {
    if (!parser.Open(path)) return false;
  } catch (...) {
    return false;
  }
  int depth = 0;
  Quib::XmlItem item;
  try {
    while (parser.ReadNextElement(item)) {
      if (item.kind == Quib::XmlItem::kStartTag) ++depth;
      if (item.kind == Quib::XmlItem::kEndTag) --depth;
    }
  } catch (const std::exception&) {
    return false;
  }
  return !parser.Failed() && depth == 0;
}

// A cut file gives an empty document: half a farm or half a catalogue is
// worse than none.
// Loads the file; one that does not read whole keeps no nodes. False when
// the file cannot be loaded at all.
bool load_whole(tandel::xml::Document& document, const std::string& path) {
  if (!document.load(path)) return false;
  if (!reads_whole(path)) document.top_nodes().clear();
  return true;
}

std::unique_ptr<tandel::xml::Document> whole_document(const std::string& path) {
  auto document = std::make_unique<tandel::xml::Document>();
  load_whole(*document, path);
  return document;
}

}  // namespace

std::string data_path(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

const std::string& xml_root() {
  static const std::string root = "xml";
  return root;
}

const std::string& default_scores_path() {
  std::optional<std::string>& value = cache().default_scores;
  if (!value) {
    const std::string skin = tandel::skin_postfix_setting();
    value = xml_root() + "/" + skin + "/default_scores_" + skin + ".xml";
  }
  return *value;
}

std::string location_xml_path(const std::string& name) {
  return xml_root() + "/locations/" + data_path(name) + ".xml";
}

std::string location_quests_path(const std::string& name) {
  return xml_root() + "/locations/" + data_path(name) + "_quests.xml";
}

const std::string& items_xml_path() {
  static const std::string path = xml_root() + "/locations/items.xml";
  return path;
}

const std::string& skills_xml_path() {
  static const std::string path = xml_root() + "/locations/skills.xml";
  return path;
}

void set_publisher_subfolder(const std::string& name) { cache().publisher = name; }
const std::string& publisher_subfolder() { return cache().publisher; }

std::string user_data_folder() { return platform::UserDataFolder() + "/Orvanworks/VelmoraGrand/"; }

const std::string& profiles_folder() {
  std::optional<std::string>& value = cache().profiles;
  if (!value) value = user_data_folder() + data_path(cache().publisher) + "/profiles";
  return *value;
}

const std::string& old_profiles_folder() {
  std::optional<std::string>& value = cache().old_profiles;
  if (!value) value = user_data_folder() + "profiles";
  return *value;
}

std::string users_id_path() { return with_copy_over("users.id"); }
std::string last_logged_user_path() { return with_copy_over("last_logged_user.dat"); }
std::string high_score_file_path(const std::string& name) { return with_copy_over(name + ".hs"); }

const tandel::xml::Document& items_xml() {
  auto& doc = cache().items;
  if (!doc) doc = whole_document(items_xml_path());
  return *doc;
}

const tandel::xml::Document& skills_xml() {
  auto& doc = cache().skills;
  if (!doc) doc = whole_document(skills_xml_path());
  return *doc;
}

const tandel::xml::Document& location_xml(const std::string& name) {
  const std::string key = data_path(name);
  auto& locations = cache().locations;
  if (auto found = locations.find(key); found != locations.end()) return *found->second;
  auto document = std::make_unique<tandel::xml::Document>();
  if (!load_whole(*document, location_xml_path(key))) {
    // A name with no file (a damaged save's) leaves no entry behind: the
    // cache holds the game's locations only.
    static const tandel::xml::Document none;
    return none;
  }
  return *(locations[key] = std::move(document));
}

void reset_data_paths() { cache() = Cache(); }

}  // namespace orvan::velmora
