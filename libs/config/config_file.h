#pragma once
// The application's and the player's configuration files: element path ->
// attributes, addressed by keys "element/path/@attribute".

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "libs/config/config_attribute.h"
#include "libs/properties/damaged_file.h"

namespace orvan::tandel {

// A setting that registers with one of the two files (see config_value.h).
class BasicConfigValue {
 public:
  virtual ~BasicConfigValue() = default;
  // Runs once the file was read; true when the file gained an entry.
  virtual bool load() = 0;
};

class ConfigFile {
 public:
  using AttributeList = std::list<std::pair<std::string, ConfigAttribute>>;
  using ElementTable = std::map<std::string, AttributeList>;

  // A file a load found damaged and what became of it.
  struct DamagedFile {
    enum class Kept { nothing, copy, moved };
    Kept kept = Kept::nothing;
    // copy: the file's name (the copy lies beside it); moved: where the
    // file lies now; nothing: the file's path. Empty when no file was found
    // damaged.
    std::string file;
    // nothing: why the file was not read whole and nothing was kept.
    std::string reason;
    bool operator==(const DamagedFile&) const = default;
  };

  ConfigFile() = default;
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Replaces the elements by the file's attributes (registered values stay).
  // False when the file cannot be opened; a parse error keeps what was read,
  // and a copy of the damaged file beside it when `keep_damaged_copy` (a
  // file that will be saved over; not one the program only reads). Without
  // `tell_damage` a damaged file is not logged: it is loaded again and told then.
  bool load(const char* path, bool keep_damaged_copy = true, bool tell_damage = true);
  // The file a load found damaged, then forgotten; an empty `file` when
  // none since the last call.
  DamagedFile take_damaged_file();
  // The folder and the reason of the last save that failed, then
  // forgotten; empty when none since the last call.
  std::pair<std::string, std::string> take_write_failure() const;
  // The largest file `load` reads: far above what the game writes.
  static constexpr std::size_t largest_file = std::size_t{1} << 20;
  // Writes every element; the old file is replaced only by a complete new
  // one. False, and logged, when the file could not be written.
  bool save(const char* path) const;

  bool has_key(const std::string& key) const;
  // The key's attribute in its element's list; `found` false when missing.
  AttributeList::iterator find(const std::string& key, bool& found);
  AttributeList::const_iterator find(const std::string& key, bool& found) const;
  // Appends the attribute without looking for one of the same name. A key
  // without "@", an element path or an attribute name is ignored.
  void add(const std::string& key, const std::string& text);

  // T is bool, int, unsigned int or float. A missing key gives the default;
  // a text that does not convert raises the ConfigAttribute failure.
  template <class T>
  T get(const std::string& key, const T& default_value) const;
  // An existing attribute takes the value's text (a bool as "1" or "0"); a
  // missing one is added (a bool as "true" or "false").
  template <class T>
  void set(const std::string& key, const T& value);

  // The typed forms under the names the game uses.
  bool get_bool(const std::string& key, bool default_value = false) const {
    return get<bool>(key, default_value);
  }
  int get_int(const std::string& key, int default_value = 0) const {
    return get<int>(key, default_value);
  }
  void set_bool(const std::string& key, bool value) { set<bool>(key, value); }
  void set_int(const std::string& key, int value) { set<int>(key, value); }
  void set_float(const std::string& key, float value) { set<float>(key, value); }

  void register_value(BasicConfigValue* value);
  // A value that dies before the file leaves its list.
  void unregister_value(BasicConfigValue* value);
  // Loads every registered value in order; true when any of them wrote.
  bool load_values();
  // Whether load_values ran since the last load: a value registered later
  // reads the file at once.
  bool values_loaded() const { return values_loaded_; }

  const ElementTable& elements() const { return elements_; }
  const std::vector<BasicConfigValue*>& registered_values() const { return values_; }

 private:
  std::vector<BasicConfigValue*> values_;
  ElementTable elements_;
  bool values_loaded_ = false;
  DamagedFile damaged_file_;
  mutable std::pair<std::string, std::string> write_failure_;
  // The last failed write's words in the log: the same failure again (each
  // later save meets it) is not logged again.
  mutable std::string logged_failure_;

  // Reports and refuses (true) a file far larger than `largest_file`, or
  // one the program may not read.
  bool refuse_if_far_too_large_(const char* path, bool keep_damaged_copy, bool tell);
  // Notes what became of the damaged file at `path`; `reason` says why it
  // was not read whole, for when nothing was kept.
  void note_damaged_(const std::string& path, const properties::KeptFile& kept,
                     const std::string& reason);
};

// The two files, created on first use (during static construction).
ConfigFile& app_config();
ConfigFile& user_config();

// Splits "path/@name" at its last '@'; false when the key has no '@'.
bool split_config_key(const std::string& key, std::string& element_path, std::string& name);

}  // namespace orvan::tandel
