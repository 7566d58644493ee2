/*
 * Works out the program, user and product folders once and builds file paths from them. The
 * results lie in one shared state that init_paths() fills on its first call; user_file_path() and
 * the one-argument localized_data_path() make that call themselves, while the three folder getters
 * do not. The product sub-folder therefore has to be stored before anything triggers the first
 * call. Skin paths are found by a search for "data" that skips the program folder's own name.
 */
#include "libs/config/path_manager.h"

#include "framework/util/string_utils.h"
#include "libs/config/skin_settings.h"
#include "libs/io/file_system.h"

namespace orvan::tandel {

constinit LogChannel path_manager_channel("TandelWrapper.PathManager", 4);

namespace {

struct Paths {
  std::string program;
  std::string user;
  std::string product;
  std::string subfolder;
  bool worked_out = false;
};

Paths& paths() {
  // Built on first use, so it is ready even for a call made while globals are constructed.
  static Paths state;
  return state;
}

}  // namespace

void init_paths() {
  Paths& state = paths();
  if (state.worked_out) return;
  state.worked_out = true;

  PathBuffer module;
  if (module_path(module) > 0) {
    const SplitPath parts = split_path(module.c_str());
    // Cut where the file name begins, which keeps the closing slash: "/opt/game/run" gives
    // "/opt/game/".
    state.program.assign(module.c_str(),
                         static_cast<std::size_t>(parts.name.begin - module.c_str()));
  }
  const PathBuffer app_data = special_folder_path(csidl_appdata);
  state.user = std::string(app_data.c_str()) + "/";
  state.product.clear();
  if (!state.subfolder.empty()) {
    // Without an application-data folder the product folder is relative
    // (to the current folder), never a folder at the file system's root.
    state.product = (app_data.empty() ? std::string() : state.user) + state.subfolder;
    // user_file_path() appends the name directly, so the folder must end in a slash.
    if (state.product.back() != '/') state.product += '/';
    create_directories_for(state.product.c_str());
  }

  path_manager_channel.open_entry() << "Postfix: " << state.subfolder << std::endl;
  path_manager_channel.open_entry() << "Process path: " << state.program << std::endl;
  path_manager_channel.open_entry() << "System's user path: " << state.user << std::endl;
  path_manager_channel.open_entry() << "System's product path: " << state.product << std::endl;
}

void set_product_subfolder(const std::string& subfolder) {
  paths().subfolder = subfolder;
  init_paths();
}

std::string user_file_path(const std::string& name) {
  init_paths();
  const Paths& state = paths();
  return (state.product.empty() ? state.program : state.product) + name;
}

std::string localized_data_path(const std::string& path, const std::string& program_folder,
                                const std::string& skin_folder) {
  const std::string lower_path = Quib::ToLower(path);
  std::size_t found = lower_path.find("data");
  if (found != 0 && found != std::string::npos) {
    // The path is expected to begin with the program folder: a "data" in
    // the folder's own name is not the data folder.
    const std::size_t in_folder = Quib::ToLower(program_folder).rfind("data");
    // For "/srv/mydata/Data/x.png" the folder's "data" is at 7, so the search restarts at 11 and
    // finds 12.
    if (in_folder != std::string::npos) found = lower_path.find("data", in_folder + 4);
  }
  if (found == std::string::npos) return path;
  return "data/" + skin_folder + lower_path.substr(found + 4);
}

std::string localized_data_path(const std::string& path) {
  init_paths();
  // The skin is read on each call, so a change takes effect at once.
  return localized_data_path(path, paths().program, skin_postfix_setting());
}

const std::string& program_folder() { return paths().program; }
const std::string& user_folder() { return paths().user; }
const std::string& product_folder() { return paths().product; }

// References handed out by the getters stay valid but then show empty strings.
void reset_paths() { paths() = Paths(); }

}  // namespace orvan::tandel
