#pragma once
// The look of every screen and control and the texts the player reads: a
// skin XML file flattened into an attribute table addressed by slash paths
// ("root/app/@title"), and the text document of the player's language.
// Every value read through the typed readers is registered as an editable
// property, which from then on wins over the skin file.

#include <map>
#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "libs/config/xml_document.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace Quib {
class Font;
class Image;
class ImageFont;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {

class AnimationData;
class ResourceManager;

// Placeholders ("%price%") and their values, replaced in key order.
struct TextReplacements : std::map<std::wstring, std::wstring> {
  using std::map<std::wstring, std::wstring>::map;
  void set(const std::wstring& placeholder, const std::wstring& value) {
    (*this)[placeholder] = value;
  }
  // Plain decimal digits, no separators.
  void set_number(const std::wstring& placeholder, int value) {
    (*this)[placeholder] = std::to_wstring(value);
  }
};
using PathReplacements = std::map<std::string, std::string>;

class Skin {
 public:
  // The language skin and the common skin of the run (null before creation).
  static Skin* instance();
  static Skin* common_instance();

  // The language skin (common false) first has the resource manager parse
  // the resource description file and its language variant; the common skin
  // only loads its documents. The manager may be null: then no resource is
  // ever found.
  Skin(ResourceManager* resources, const std::string& skin_file, const std::string& postfix,
       const std::string& text_file, bool common = false);
  Skin(const Skin&) = delete;
  Skin& operator=(const Skin&) = delete;
  ~Skin();

  bool is_common() const { return common_; }
  ResourceManager* resource_manager() const { return resources_; }
  const std::string& postfix() const { return postfix_; }
  const std::map<std::string, std::wstring>& attributes() const { return attributes_; }

  // --- texts ----------------------------------------------------------------
  // A node's text, or a node's attribute for a path with "/@"; a missing
  // text is the path itself.
  std::wstring text(const std::string& path) const;
  std::wstring formatted_text(const std::string& path, const TextReplacements& replacements) const;
  bool text_exists(const std::string& path) const;
  bool text_exists(const std::string& path, const std::string& name) const {
    return text_exists(path + "/@" + name);
  }
  void set_text(const std::string& path, const std::wstring& value);
  // Whether the text document was read at creation, and whether a text got
  // a new value since (only then is there anything to save).
  bool texts_loaded() const { return texts_loaded_; }
  bool texts_changed() const { return texts_changed_; }
  // Written as UTF-8 when a text holds a character the code page lacks.
  bool save_texts();

  // --- typed values -----------------------------------------------------------
  std::string string_value(const std::string& path, const std::string& name);
  bool bool_value(const std::string& path, const std::string& name);
  float float_value(const std::string& path, const std::string& name);
  float float_value(const std::string& path, const std::string& name, float default_value);
  int int_value(const std::string& path, const std::string& name);
  int int_value(const std::string& path, const std::string& name, int default_value);
  math::Point2<int> position(const std::string& path);
  math::Dimensions2<int> dimensions(const std::string& path);
  math::Point2<int> offset(const std::string& path);
  Quib::Color color(const std::string& path);

  // A reference "node/path/@name"; one without "@" raises.
  bool value_exist(const std::string& reference);
  bool value_exist(const std::string& path, const std::string& name) {
    return value_exist(path + "/@" + name);
  }
  bool try_string_value(const std::string& path, const std::string& name, std::string& out);

  // --- files ----------------------------------------------------------------
  std::string file_path(const std::string& path, const PathReplacements& replacements = {});
  std::shared_ptr<Quib::Image> image_file(const std::string& file, bool no_cache = false);
  std::shared_ptr<Quib::Image> image_file_at(const std::string& path, bool no_cache = false) {
    return image_file(file_path(path), no_cache);
  }
  void clear_image_cache() { images_.clear(); }
  std::shared_ptr<AnimationData> animation_data(Quib::Image* image, bool no_cache = false);
  std::shared_ptr<AnimationData> animation_data(const std::string& file, bool no_cache = false);
  std::shared_ptr<Quib::ImageFont> font_file(const std::string& file);
  // The font of the resource id held in the value "id" at the node path;
  // null when that value is empty, an error when the font is not loaded.
  Quib::Font* font_at(const std::string& path);
  // The particle description file of a node path: the data root followed by
  // the value "psi" there.
  std::string particle_description_file(const std::string& path);

  // --- resources of the layer's manager ------------------------------------
  // Loads a whole group at once; a failure is logged and raised with the
  // manager's error text.
  bool load_resources(const std::string& group);
  void unload_resources(const std::string& group);
  // Loaded resources by id: image and font raise when there is none, the
  // find forms answer null. Nothing is loaded on demand.
  Quib::MemoryImage* image(const std::string& id);
  Quib::MemoryImage* find_image(const std::string& id);
  Quib::Font* font(const std::string& id);
  Quib::Font* find_font(const std::string& id);

 private:
  void load_documents_(const std::string& skin_file, const std::string& text_file);
  std::string table_text_(const std::string& path, const std::string& name, bool& found) const;
  std::shared_ptr<AnimationData> optimized_data_(const std::string& file, bool no_cache);
  void move_from_other_manager_(const std::string& path, const std::string& name);

  bool common_;
  ResourceManager* resources_;  // not owned
  std::string text_file_;
  std::map<std::string, std::wstring> attributes_;
  xml::Document texts_;
  bool texts_loaded_ = false;
  bool texts_changed_ = false;
  std::string postfix_;
  std::map<std::string, std::shared_ptr<Quib::Image>> images_;
  std::map<std::string, std::shared_ptr<AnimationData>> animations_;
};

// The two instances; creating one replaces the one held before.
Skin& create_skin(ResourceManager* resources);
Skin& create_common_skin(ResourceManager* resources);
// The same, then the group loaded at once.
Skin& create_skin_and_load(ResourceManager* resources, const std::string& group);
Skin& create_common_skin_and_load(ResourceManager* resources, const std::string& group);
void destroy_skin();
void destroy_common_skin();

// Settings of the skins' files.
void set_skin_file_path(const std::string& path);
void set_common_skin_file_path(const std::string& path);
void set_skin_postfix(const std::string& postfix);
void set_skin_language_file(const std::string& path);
// The resource description file ("properties/resources.xml" until set).
void set_resources_file(const std::string& path);
const std::string& resources_file();
const std::string& skin_file_path();
const std::string& skin_root_path();
const std::string& skin_language_file();
// "data/" (the program's) unless changed; a "/" is added unless the path ends with one.
void set_data_root(const std::string& path);
const std::string& data_root();
void set_screen_size(int width, int height);
math::Point2<int> screen_size();

// Up to `count` integers separated by single non-blank characters; answers
// how many were read.
int parse_ints(const std::string& text, int* out, int count);
int parse_floats(const std::string& text, float* out, int count);
float float_identity(float value);

}  // namespace orvan::tandel
