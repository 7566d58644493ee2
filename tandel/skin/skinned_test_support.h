#pragma once
// A language skin and a common skin made from XML texts in a temporary
// folder, with fresh property managers, for tests of skinned controls and
// screens.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "libs/properties/property_file.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/testing/temp_folder.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel::test {

inline void write_file(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The skins live as long as the object; both read the same skin text unless
// a common one is given. The bodies are the elements inside "texts".
class SkinnedWorld {
 public:
  // The manager, when given, serves both skins' resources; the manifest,
  // when given, is its resource description, with "%folder%" standing for
  // the world's folder.
  explicit SkinnedWorld(const std::string& skin_body, const std::string& common_body = "",
                        const std::string& text_body = "", ResourceManager* resources = nullptr,
                        std::string manifest = "") {
    registry_[properties::common_property_manager_id] = std::make_shared<TandelPropertyManager>();
    registry_[properties::lang_property_manager_id] = std::make_shared<TandelPropertyManager>();
    properties::set_property_manager_registry(&registry_);
    write_file(folder_ / "xml/en/skin_en.xml", document(skin_body));
    write_file(folder_ / "xml/en/en.xml", document(text_body));
    write_file(folder_ / "xml/common_skin.xml",
               document(common_body.empty() ? skin_body : common_body));
    set_skin_file_path(folder_ / "xml/en/skin_en.xml");
    set_skin_language_file(folder_ / "xml/en/en.xml");
    set_common_skin_file_path(folder_ / "xml/common_skin.xml");
    set_skin_postfix("en");
    saved_resources_file_ = resources_file();
    if (!manifest.empty()) {
      for (auto at = manifest.find("%folder%"); at != std::string::npos;
           at = manifest.find("%folder%"))
        manifest.replace(at, 8, folder_.Path());
      write_file(folder_ / "xml/resource.xml", manifest);
      set_resources_file(folder_ / "xml/resource.xml");
    }
    create_skin(resources);
    create_common_skin(resources);
  }
  ~SkinnedWorld() {
    destroy_skin();
    destroy_common_skin();
    set_resources_file(saved_resources_file_);
    properties::set_property_manager_registry(nullptr);
  }
  SkinnedWorld(const SkinnedWorld&) = delete;
  SkinnedWorld& operator=(const SkinnedWorld&) = delete;

  const platform::test_support::TempFolder& folder() const { return folder_; }

  // The stored text of a property of the language manager, "<none>" when
  // missing.
  static std::string lang_property(const std::string& group, const std::string& name) {
    properties::Properties* g = properties::lang_property_manager()->find_group(group);
    properties::Property* p = g ? g->find_own_property(name) : nullptr;
    return p ? p->value() : "<none>";
  }
  static void set_lang_property(const std::string& group, const std::string& name,
                                const std::string& text) {
    properties::Properties* g = properties::lang_property_manager()->find_group(group);
    properties::Property* p = g ? g->find_own_property(name) : nullptr;
    if (p != nullptr) p->set_value(text);
  }

 private:
  static std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<texts>\n" + body + "</texts>\n";
  }
  properties::PropertyManagerRegistry registry_;
  platform::test_support::TempFolder folder_{"skinned"};
  std::string saved_resources_file_;
};

}  // namespace orvan::tandel::test
