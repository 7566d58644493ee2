/*
 * Holds one language skin and one common skin for the whole run and answers their lookups from a
 * flattened attribute table, a text document and a resource manager owned elsewhere. The skin
 * file, postfix, text file and resource file settings are shared by the whole process and are read
 * while a skin is being created, so they must be set before create_skin or create_common_skin.
 * Text lookups go by slash path, with "/@" splitting off an attribute name. Edits through set_text
 * stay in memory until save_texts writes the document to the path it was created with.
 */
#include "tandel/skin/skin.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "framework/resources/data_file_error.h"
#include "framework/util/path_utils.h"
#include "framework/util/xml_reader.h"
#include "libs/config/path_manager.h"
#include "libs/config/skin_settings.h"
#include "libs/config/xml_text_table.h"
#include "libs/core/log_channel.h"
#include "libs/core/standard_exceptions.h"
#include "libs/core/text_conversion.h"
#include "tandel/skin/resource_manager.h"

namespace orvan::tandel {

namespace {

// A function-local static is built on first use, so the holder is ready even when another static
// object asks for it during start-up.
std::unique_ptr<Skin>& language_holder() {
  static std::unique_ptr<Skin> holder;
  return holder;
}

std::unique_ptr<Skin>& common_holder() {
  static std::unique_ptr<Skin> holder;
  return holder;
}

std::string& data_root_setting() {
  static std::string root = "data/";
  return root;
}

std::string& resources_file_setting() {
  static std::string file = "properties/resources.xml";
  return file;
}

// The language's variant of a file: "_" + postfix before the extension.
std::string language_variant(const std::string& file, const std::string& postfix) {
  const std::size_t dot = file.rfind('.');
  const std::size_t separator = file.find_last_of("\\/");
  // A dot counts as an extension only after the last separator. "properties/resources.xml" with
  // "en" gives "properties/resources_en.xml", while "dir.v1/file" gives "dir.v1/file_en" instead
  // of a changed folder name.
  const bool has_extension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  if (!has_extension) return file + "_" + postfix;
  return file.substr(0, dot) + "_" + postfix + file.substr(dot);
}

math::Point2<int>& screen_size_setting() {
  static math::Point2<int> size{800, 600};
  return size;
}

// Node path and attribute name of a reference, split at its last "/@".
bool split_reference(const std::string& path, std::string& node, std::string& name) {
  // "texts/dlg/@caption" splits into "texts/dlg" and "caption". Without "/@" both outputs stay
  // untouched and the path names a node.
  const std::size_t at = path.rfind("/@");
  if (at == std::string::npos) return false;
  node = path.substr(0, at);
  name = path.substr(at + 2);
  return true;
}

template <class Text>
void replace_all(Text& text, const Text& placeholder, const Text& value) {
  // An empty placeholder matches at every position, so the loop below would never end.
  if (placeholder.empty()) return;
  std::size_t at = text.find(placeholder);
  while (at != Text::npos) {
    text.replace(at, placeholder.size(), value);
    // The search resumes behind the inserted value, so a value holding its own placeholder, such
    // as "3 %count%" for "%count%", is not expanded again.
    at = text.find(placeholder, at + value.size());
  }
}

}  // namespace

// --- instances and settings -----------------------------------------------------

Skin* Skin::instance() { return language_holder().get(); }
Skin* Skin::common_instance() { return common_holder().get(); }

Skin& create_skin(ResourceManager* resources) {
  // The new skin is fully built before it replaces the old one. From then on, pointers and
  // references to the earlier skin dangle.
  language_holder() = std::make_unique<Skin>(resources, skin_file_path_setting(),
                                             skin_postfix_setting(), skin_language_file_setting());
  return *language_holder();
}

Skin& create_common_skin(ResourceManager* resources) {
  // The empty text file name leaves this skin without texts, so its text lookups answer the path
  // itself.
  common_holder() = std::make_unique<Skin>(resources, common_skin_file_setting(),
                                           skin_postfix_setting(), std::string(), true);
  return *common_holder();
}

Skin& create_skin_and_load(ResourceManager* resources, const std::string& group) {
  // The skin is already held when the group loads, so it stays in place if loading raises.
  Skin& skin = create_skin(resources);
  (void)skin.load_resources(group);
  return skin;
}

Skin& create_common_skin_and_load(ResourceManager* resources, const std::string& group) {
  Skin& skin = create_common_skin(resources);
  (void)skin.load_resources(group);
  return skin;
}

void destroy_skin() { language_holder().reset(); }
void destroy_common_skin() { common_holder().reset(); }

void set_skin_file_path(const std::string& path) { skin_file_path_setting() = path; }
void set_common_skin_file_path(const std::string& path) { common_skin_file_setting() = path; }
void set_skin_postfix(const std::string& postfix) { skin_postfix_setting() = postfix; }
void set_skin_language_file(const std::string& path) { skin_language_file_setting() = path; }
const std::string& skin_file_path() { return skin_file_path_setting(); }
const std::string& skin_root_path() { return skin_postfix_setting(); }
const std::string& skin_language_file() { return skin_language_file_setting(); }
void set_resources_file(const std::string& path) { resources_file_setting() = path; }
const std::string& resources_file() { return resources_file_setting(); }

void set_data_root(const std::string& path) {
  std::string root = path;
  // Callers append file names directly to the root, so it has to end with a separator; a trailing
  // backslash is accepted as one.
  if (root.empty() || (root.back() != '/' && root.back() != '\\')) root += '/';
  data_root_setting() = root;
}
const std::string& data_root() { return data_root_setting(); }

void set_screen_size(int width, int height) { screen_size_setting() = {width, height}; }
math::Point2<int> screen_size() { return screen_size_setting(); }

// --- construction ------------------------------------------------------------------

Skin::Skin(ResourceManager* resources, const std::string& skin_file, const std::string& postfix,
           const std::string& text_file, bool common)
    : common_(common), resources_(resources), postfix_(postfix) {
  // The plain description file is parsed before its language variant. Changing the resource file
  // setting later has no effect on a skin that already exists.
  if (!common && resources != nullptr) {
    // The language variant may well be absent: both results are ignored.
    const std::string& file = resources_file_setting();
    (void)resources->ParseResourcesFile(file);
    (void)resources->ParseResourcesFile(language_variant(file, postfix));
  }
  load_documents_(skin_file, text_file);
}

Skin::~Skin() = default;

void Skin::load_documents_(const std::string& skin_file, const std::string& text_file) {
  if (!skin_file.empty()) (void)read_xml_text_table(attributes_, skin_file, "skin file");
  if (!text_file.empty()) {
    // The name is kept even when loading fails, so save_texts still has a target; texts_loaded_
    // tells the two cases apart.
    text_file_ = text_file;
    texts_loaded_ = texts_.load(text_file);
  }
}

// --- texts ---------------------------------------------------------------------------

std::wstring Skin::text(const std::string& path) const {
  std::string node, name;
  if (split_reference(path, node, name)) {
    // An attribute that exists but is empty is returned empty. Only a missing one falls through to
    // the path at the end.
    std::wstring out;
    if (texts_.get_attribute(node, name, out)) return out;
  } else if (xml::NodePtr found = texts_.find_node(path)) {
    return found->text();
  }
  std::wstring widened;
  string_to_wide(path, widened);
  return widened;
}

bool Skin::text_exists(const std::string& path) const {
  std::string node, name;
  if (split_reference(path, node, name)) {
    std::wstring out;
    return texts_.get_attribute(node, name, out);
  }
  return static_cast<bool>(texts_.find_node(path));
}

std::wstring Skin::formatted_text(const std::string& path,
                                  const TextReplacements& replacements) const {
  std::wstring result = text(path);
  // For a missing text the result is the path, and placeholders inside a path must stay as they
  // are.
  if (!text_exists(path)) return result;
  // Each placeholder is applied to the result of the earlier ones in key order. With "%count%" set
  // to "%total%" and "%total%" set to "9", the text "%count%" ends as "9".
  for (const auto& [placeholder, value] : replacements) replace_all(result, placeholder, value);
  return result;
}

void Skin::set_text(const std::string& path, const std::wstring& value) {
  if (path.empty()) return;
  // Checked before anything is written. The existence test is needed because a missing text reads
  // as its own path, so a new text equal to its path would otherwise look unchanged.
  if (!text_exists(path) || text(path) != value) texts_changed_ = true;
  std::string node, name;
  const bool is_attribute = split_reference(path, node, name);
  if (!text_exists(path)) {
    if (is_attribute) {
      std::wstring stored = value;
      // A new attribute with an empty value gets its own name as text: "texts/dlg/@title" set to
      // "" reads back as "title". An attribute that already exists takes the empty value as given.
      if (stored.empty()) string_to_wide(name, stored);
      texts_.set_attribute(node, name, stored);
      return;
    }
    // Creates only the node; its text is set by the branch below, which new and existing nodes
    // share.
    texts_.add_node(path);
  }
  if (!is_attribute) {
    if (xml::NodePtr found = texts_.find_node(path)) found->set_text(value);
    return;
  }
  // The wide value is kept as it is: a narrow round trip would lose every
  // character outside the code page.
  if (xml::NodePtr found = texts_.find_node(node)) {
    // The entry under this name is removed first, so that the old value cannot block or outlive
    // the new one.
    found->attributes().erase(xml::Attribute(name));
    found->attributes().insert(xml::Attribute(name, value));
  }
}

namespace {
bool beyond_code_page(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c > 0xFF; });
}
// Walks the tree depth first through texts, attribute values and children, stopping at the first
// character above 0xFF. U+00E9 does not trigger it, U+20AC does.
bool needs_utf8(const xml::NodeList& nodes) {
  for (const xml::NodePtr& node : nodes) {
    if (beyond_code_page(node->text())) return true;
    for (const xml::Attribute& a : node->attributes())
      if (beyond_code_page(a.value())) return true;
    if (needs_utf8(node->children())) return true;
  }
  return false;
}
}  // namespace

bool Skin::save_texts() {
  if (text_file_.empty()) return false;
  // The encoding is only ever raised to UTF-8 here; otherwise the document keeps the one it has.
  if (needs_utf8(texts_.top_nodes())) texts_.set_encoding(xml::encoding_utf8);
  return texts_.save(text_file_);
}

// --- resources of the layer's manager ------------------------------------------------

bool Skin::load_resources(const std::string& group) {
  // Success is the only way to return; every failure, a null manager included, leaves by an
  // exception.
  if (resources_ != nullptr && resources_->LoadResources(group)) return true;
  const std::string text =
      resources_ != nullptr ? resources_->GetErrorText() : std::string("Can't load resources");
  default_error_channel.open_entry() << text << std::endl;
  // A failure tied to a file raises DataFileError with that file's name, so callers can tell it
  // from the general runtime error below.
  if (resources_ != nullptr && !resources_->GetFailedFile().empty())
    throw Quib::DataFileError(text, resources_->GetFailedFile());
  raise_runtime_error({"Skin", 496, "orvan::tandel::Skin::load_resources"}, text);
}

void Skin::unload_resources(const std::string& group) {
  if (resources_ != nullptr) resources_->UnloadGroup(group);
}

Quib::MemoryImage* Skin::find_image(const std::string& id) {
  return resources_ != nullptr ? resources_->GetImage(id).GetMemoryImage() : nullptr;
}

Quib::MemoryImage* Skin::image(const std::string& id) {
  if (Quib::MemoryImage* found = find_image(id)) return found;
  raise_runtime_error({"Skin", 541, "orvan::tandel::Skin::image"},
                      "Image resource not found: " + id);
}

Quib::Font* Skin::find_font(const std::string& id) {
  return resources_ != nullptr ? resources_->GetFont(id) : nullptr;
}

Quib::Font* Skin::font(const std::string& id) {
  if (Quib::Font* found = find_font(id)) return found;
  raise_runtime_error({"Skin", 698, "orvan::tandel::Skin::font"}, "Font resource not found: " + id);
}

// --- helpers shared by the readers -----------------------------------------------

int parse_ints(const std::string& text, int* out, int count) {
  std::istringstream in(text);
  for (int i = 0; i < count; ++i) {
    // Stops at the first unreadable number and answers how many came before it. Entries past that
    // count must not be relied on.
    if (!(in >> out[i])) return i;
    // Blanks are skipped before the separator is read, so "10 ; 20" gives 10 and 20. With only a
    // blank between them, "10 20" loses the "2" as separator and gives 10 and 0.
    char separator;
    in >> separator;
    in.clear();
  }
  return count;
}

int parse_floats(const std::string& text, float* out, int count) {
  std::istringstream in(text);
  for (int i = 0; i < count; ++i) {
    if (!(in >> out[i])) return i;
    char separator;
    in >> separator;
    in.clear();
  }
  return count;
}

float float_identity(float value) { return value; }

std::string Skin::table_text_(const std::string& path, const std::string& name, bool& found) const {
  auto it = attributes_.find(path + "/@" + name);
  // Reported separately because an attribute that is present but empty also yields an empty
  // string.
  found = it != attributes_.end();
  return found ? to_narrow_string(it->second) : std::string();
}

}  // namespace orvan::tandel
