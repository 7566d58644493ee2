#pragma once
// For fuzzers that must run in a folder of their own. libFuzzer reads its
// corpus folders, writes new inputs and crash artifacts through the paths on
// its command line, relative to the folder it was started in; once the
// current folder changes those would name other places. Call this from
// LLVMFuzzerInitialize: it makes the paths absolute (and points artifacts
// at the starting folder when no prefix is given), then enters a fresh
// folder that is removed at exit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

namespace scratch_detail {

inline std::string absolute(const std::filesystem::path& base, std::string_view path) {
  if (path.empty() || path.front() == '/') return std::string(path);
  std::string out = base.string();
  if (out.empty() || out.back() != '/') out += '/';
  // Kept as text: a prefix such as "crash-" or "out/" is not a whole name.
  out += path;
  return out;
}

// Flags whose value is a path (or, for seed_inputs, a comma list of paths
// or an @file).
inline bool is_path_flag(std::string_view name) {
  for (std::string_view known :
       {"artifact_prefix", "exact_artifact_path", "dict", "merge_control_file", "features_dir",
        "data_flow_trace", "mutation_graph_file", "stop_file", "seed_inputs"}) {
    if (name == known) return true;
  }
  return false;
}

inline std::string absolute_list(const std::filesystem::path& base, std::string_view list) {
  std::string out;
  for (bool first = true;; first = false) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    if (!first) out += ',';
    if (!item.empty() && item.front() == '@') {
      out += '@';
      item.remove_prefix(1);
    }
    out += absolute(base, item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace scratch_detail

// Rewrites *argv as described above and enters the folder
// <temp>/<name>_<pid>. Safe to call once per process.
inline void EnterScratchFolder(int* argc, char*** argv, const char* name) {
  namespace fs = std::filesystem;
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  std::error_code ec;
  const fs::path start = fs::current_path(ec);
  if (ec) return;

  bool has_artifact_prefix = false;
  args.clear();
  for (int i = 0; argc && argv && i < *argc; ++i) {
    std::string_view arg((*argv)[i]);
    if (i == 0) {
      args.emplace_back(arg);
    } else if (arg.size() > 1 && arg.front() == '-') {
      const std::size_t eq = arg.find('=');
      std::string_view flag = arg.substr(0, eq);
      while (!flag.empty() && flag.front() == '-') flag.remove_prefix(1);
      if (eq != std::string_view::npos && scratch_detail::is_path_flag(flag)) {
        std::string_view value = arg.substr(eq + 1);
        std::string rewritten(arg.substr(0, eq + 1));
        rewritten += flag == "seed_inputs" ? scratch_detail::absolute_list(start, value)
                                           : scratch_detail::absolute(start, value);
        args.push_back(std::move(rewritten));
        if (flag == "artifact_prefix") has_artifact_prefix = true;
      } else {
        args.emplace_back(arg);
      }
    } else {
      args.push_back(scratch_detail::absolute(start, arg));
    }
  }
  if (argc && argv && !has_artifact_prefix)
    args.push_back("-artifact_prefix=" + start.string() + "/");
  if (argc && argv) {
    pointers.clear();
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
  }

  const fs::path dir =
      fs::temp_directory_path(ec) / (std::string(name) + "_" + std::to_string(::getpid()));
  fs::create_directories(dir, ec);
  fs::current_path(dir, ec);
  if (ec) return;
  static fs::path made;
  made = dir;
  std::atexit([] {
    std::error_code ignored;
    fs::current_path(made.parent_path(), ignored);
    fs::remove_all(made, ignored);
  });
}

}  // namespace fuzzing
