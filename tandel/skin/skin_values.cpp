// The typed readers of the skin, which register every value they read as an
// editable property, and the files the skin names.
#include <cctype>
#include <cmath>
#include <sstream>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/fonts/image_font.h"
#include "framework/graphics/image.h"
#include "framework/util/app_instance.h"
#include "framework/util/path_utils.h"
#include "libs/config/path_manager.h"
#include "libs/core/standard_exceptions.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/skin/animation_data.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skin.h"
#include "tandel/skin/utils.h"

namespace orvan::tandel {

namespace {

// Being noreturn, this lets the strict readers go on to use the parsed value without an else
// branch.
[[noreturn]] void report_cast_error(const std::string& path, const std::string& name) {
  raise_runtime_error(
      {"Skin", 349, "orvan::tandel::report_cast_error"},
      "Attempt to read incorrect value of parameter '" + name + "' on a path '" + path + "'");
}

// The whole text as a float: no blank before it, nothing after it.
bool to_float(const std::string& text, float& out) {
  if (text.empty()) return false;
  std::istringstream in(text);
  in >> std::noskipws >> out;
  if (in.fail()) return false;
  // "1.5" reaches the end of the text and passes; "1.5 " leaves its blank behind and is refused,
  // although out already holds 1.5.
  return in.peek() == std::char_traits<char>::eof();
}

std::string lower(std::string text) {
  // tolower is undefined for the negative values a plain char can hold, hence the cast to unsigned
  // char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

properties::Property* find_property(TandelPropertyHolder& holder, const std::string& name) {
  return holder.group() != nullptr ? holder.group()->find_property(name) : nullptr;
}

bool two_ints(const std::string& text, int& a, int& b) {
  // Room for a third number exposes a surplus: a count of 3 is refused just as 1 is, and a and b
  // keep their old values.
  int v[3] = {0, 0, 0};
  if (parse_ints(text, v, 3) != 2) return false;
  a = v[0];
  b = v[1];
  return true;
}

}  // namespace

// A registered property wins over the skin table, so later reads see an edited value. The first
// read registers the table's text.
std::string Skin::string_value(const std::string& path, const std::string& name) {
  TandelPropertyHolder holder(path, common_);
  if (properties::Property* p = find_property(holder, name)) return p->value();
  bool found = false;
  const std::string text = table_text_(path, name, found);
  (void)holder.value(name, text);
  return text;
}

// Case is ignored, so "TRUE" is true, while other text such as "1" or "yes" reads as false. An
// empty table text is registered as "false".
bool Skin::bool_value(const std::string& path, const std::string& name) {
  TandelPropertyHolder holder(path, common_);
  if (properties::Property* p = find_property(holder, name)) return lower(p->value()) == "true";
  bool found = false;
  const std::string text = table_text_(path, name, found);
  (void)holder.value(name, text.empty() ? std::string("false") : text);
  return lower(text) == "true";
}

// Text that is not wholly a number raises, and so does empty text. The table text is parsed before
// it is registered, so a bad one does not become a property.
float Skin::float_value(const std::string& path, const std::string& name) {
  TandelPropertyHolder holder(path, common_);
  float value = 0;
  if (properties::Property* p = find_property(holder, name)) {
    if (!to_float(p->value(), value)) report_cast_error(path, name);
    return value;
  }
  bool found = false;
  if (!to_float(table_text_(path, name, found), value)) report_cast_error(path, name);
  (void)holder.value_float(name, value);
  return value;
}

// The default replaces table text that fails to parse, but a bad property text still raises. The
// default is registered too: after a first read with default 2, a read with default 5 finds the
// property and answers 2.
float Skin::float_value(const std::string& path, const std::string& name, float default_value) {
  TandelPropertyHolder holder(path, common_);
  float value = 0;
  if (properties::Property* p = find_property(holder, name)) {
    if (!to_float(p->value(), value)) report_cast_error(path, name);
    return value;
  }
  bool found = false;
  if (!to_float(table_text_(path, name, found), value)) value = default_value;
  (void)holder.value_float(name, value);
  return value;
}

// Truncates towards zero: 2.9 gives 2 and -2.9 gives -2. The property keeps the float, fraction
// included.
int Skin::int_value(const std::string& path, const std::string& name) {
  return static_cast<int>(std::trunc(float_value(path, name)));
}

int Skin::int_value(const std::string& path, const std::string& name, int default_value) {
  return static_cast<int>(std::trunc(float_value(path, name, static_cast<float>(default_value))));
}

// Table text without exactly two numbers gives 0, 0 and is registered as that, with no error
// raised for the bad text.
math::Point2<int> Skin::position(const std::string& path) {
  TandelPropertyHolder holder(path, common_);
  if (find_property(holder, "position")) return holder.value_position("position", {0, 0});
  bool found = false;
  int x = 0, y = 0;
  if (!two_ints(table_text_(path, "position", found), x, y)) x = y = 0;
  (void)holder.value_position("position", {x, y});
  return {x, y};
}

math::Dimensions2<int> Skin::dimensions(const std::string& path) {
  TandelPropertyHolder holder(path, common_);
  if (find_property(holder, "dimensions")) return holder.value_dimensions("dimensions", {0, 0});
  bool found = false;
  int w = 0, h = 0;
  if (!two_ints(table_text_(path, "dimensions", found), w, h)) w = h = 0;
  (void)holder.value_dimensions("dimensions", {w, h});
  return {w, h};
}

math::Point2<int> Skin::offset(const std::string& path) {
  TandelPropertyHolder holder(path, common_);
  if (find_property(holder, "offset")) {
    const math::Vector2<int> v = holder.value_offset("offset", {0, 0});
    return {v.x(), v.y()};
  }
  bool found = false;
  int x = 0, y = 0;
  if (!two_ints(table_text_(path, "offset", found), x, y)) x = y = 0;
  (void)holder.value_offset("offset", {x, y});
  return {x, y};
}

Quib::Color Skin::color(const std::string& path) {
  TandelPropertyHolder holder(path, common_);
  const Quib::Color black(0, 0, 0, 255);
  if (find_property(holder, "color")) return holder.value_color("color", black);
  bool found = false;
  int v[5] = {0, 0, 0, 0, 0};
  // Three numbers give an opaque colour, a fourth sets alpha, and fewer than three give opaque
  // black. A fifth is read but not used.
  const int n = parse_ints(table_text_(path, "color", found), v, 5);
  const Quib::Color result = n >= 3 ? Quib::Color(v[0], v[1], v[2], n >= 4 ? v[3] : 255) : black;
  (void)holder.value_color("color", result);
  return result;
}

// Splits a node path from a name: "menu/play/@color" has its '@' at 10, so the node is the first 9
// characters, "menu/play", and the name is "color".
bool Skin::value_exist(const std::string& reference) {
  const std::size_t at = reference.rfind('@');
  if (at == std::string::npos)
    raise_runtime_error({"Skin", 859, "orvan::tandel::Skin::value_exist"},
                        "Invalid path at attempt to check up existence of attribute");
  // With '@' at 0 the subtraction would wrap round and take the whole reference as the node.
  const std::string node = at > 0 ? reference.substr(0, at - 1) : std::string();
  const std::string name = reference.substr(at + 1);
  migrate_property(node, name, common_);
  // A registered property counts as existing without a look at the table, even one registered from
  // a default value.
  if (properties::PropertyManager* manager = properties::property_manager(common_)) {
    if (properties::Properties* group = manager->find_group(node))
      if (group->find_property(name) != nullptr) return true;
  }
  bool found = false;
  const std::string text = table_text_(node, name, found);
  // The flag decides, not the text, so a found entry with empty text still exists.
  if (!found) return false;
  TandelPropertyHolder holder(node, common_);
  (void)holder.value(name, text);
  return true;
}

bool Skin::try_string_value(const std::string& path, const std::string& name, std::string& out) {
  if (!value_exist(path, name)) return false;
  out = string_value(path, name);
  return true;
}

// --- files -------------------------------------------------------------------------

std::string Skin::file_path(const std::string& path, const PathReplacements& replacements) {
  // Replacements run in the order given, so a later placeholder can also match text that an
  // earlier one put in.
  std::string file = string_value(path, "path");
  for (const auto& [placeholder, value] : replacements) {
    // An empty placeholder matches at every position, so the loop below would not end.
    if (placeholder.empty()) continue;
    std::size_t at = file.find(placeholder);
    while (at != std::string::npos) {
      file.replace(at, placeholder.size(), value);
      // Searching on from behind the inserted value keeps a value that contains its own
      // placeholder from being expanded again.
      at = file.find(placeholder, at + value.size());
    }
  }
  return data_root() + file;
}

// no_cache skips the store but not the lookup. A failed load is cached as null too, so later calls
// for that file do not try again.
std::shared_ptr<Quib::Image> Skin::image_file(const std::string& file, bool no_cache) {
  auto cached = images_.find(file);
  if (cached != images_.end()) return cached->second;
  std::shared_ptr<Quib::Image> image;
  if (Quib::gQuibAppBase != nullptr) {
    Quib::DDImage* loaded = Quib::gQuibAppBase->LoadImageFile(
        localized_data_path(file, program_folder(), postfix_), true);
    if (loaded == nullptr) loaded = Quib::gQuibAppBase->LoadImageFile(file, true);
    image.reset(loaded);
  }
  if (!no_cache) images_[file] = image;
  return image;
}

// For "fx/spark.png" this loads "fx/spark_anim.dat". The cache key remains the image file, and a
// failed load stores nothing.
std::shared_ptr<AnimationData> Skin::optimized_data_(const std::string& file, bool no_cache) {
  auto data = std::make_shared<AnimationOptimizedData>();
  if (!data->load(path_directory(file) + path_base_name(file) + "_anim.dat")) return nullptr;
  if (!no_cache) animations_[file] = data;
  return data;
}

// Tries the cache, then the optimized file, then regular data built from the image. An image
// without a filePath has no cache key, so each call builds new data for it.
std::shared_ptr<AnimationData> Skin::animation_data(Quib::Image* image, bool no_cache) {
  if (image == nullptr) return nullptr;
  auto* memory = dynamic_cast<Quib::MemoryImage*>(image);
  if (image->filePath.empty()) return std::make_shared<AnimationRegularData>(memory);
  auto cached = animations_.find(image->filePath);
  if (cached != animations_.end()) return cached->second;
  if (auto optimized = optimized_data_(image->filePath, no_cache)) return optimized;
  auto regular = std::make_shared<AnimationRegularData>(memory);
  if (!no_cache) animations_[image->filePath] = regular;
  return regular;
}

std::shared_ptr<AnimationData> Skin::animation_data(const std::string& file, bool no_cache) {
  auto cached = animations_.find(file);
  if (cached != animations_.end()) return cached->second;
  if (auto optimized = optimized_data_(file, no_cache)) return optimized;
  if (auto image = image_file(file, true)) return animation_data(image.get(), no_cache);
  return nullptr;
}

// A localized file wins over the plain one. Each successful call creates a new font, as nothing is
// cached here.
std::shared_ptr<Quib::ImageFont> Skin::font_file(const std::string& file) {
  if (file.empty() || Quib::gQuibAppBase == nullptr) return nullptr;
  const std::string localized = localized_data_path(file, program_folder(), postfix_);
  if (data_file_exists(localized))
    return std::make_shared<Quib::ImageFont>(Quib::gQuibAppBase, localized);
  if (data_file_exists(file)) return std::make_shared<Quib::ImageFont>(Quib::gQuibAppBase, file);
  return nullptr;
}

Quib::Font* Skin::font_at(const std::string& path) {
  const std::string id = string_value(path, "id");
  return id.empty() ? nullptr : font(id);
}

std::string Skin::particle_description_file(const std::string& path) {
  return data_root() + string_value(path, "psi");
}

}  // namespace orvan::tandel
