#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {
namespace {
std::string FromEnv(const char* var, const char* home_suffix) {
  const char* v = std::getenv(var);
  if (v && *v == '/') return v;
  return HomeFolder() + home_suffix;
}

std::string StripTrailing(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return StripTrailing(home);
  // Without HOME the account's own entry names the home folder.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return StripTrailing(found->pw_dir);
  // No home at all: a folder of this user's own under the temporary folder,
  // never one relative to where the program runs nor the file system's root.
  return TempFolder() + "velmora-" + std::to_string(::getuid());
}

std::string UserDataFolder() { return StripTrailing(FromEnv("XDG_DATA_HOME", "/.local/share")); }
std::string UserConfigFolder() { return StripTrailing(FromEnv("XDG_CONFIG_HOME", "/.config")); }

std::string ProgramPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string ProgramFolder() {
  std::string p = ProgramPath();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string s = (t && *t) ? t : "/tmp";
  if (s.back() != '/') s += '/';
  return s;
}

}  // namespace platform
