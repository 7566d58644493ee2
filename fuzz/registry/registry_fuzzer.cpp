// Reads the input as the settings store's file, its check sum made right
// first (the store refuses a file whose sum is wrong, so nearly every
// changed byte would end there), walks every key and value it holds, then
// changes one value: the file written must read back to what the store
// held. The file lives in a folder of memory where there is one (a write
// flushes the file to its disk).
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_store.h"
#include "platform/warning.h"
#include "fuzz/support/scratch_folder.h"

namespace {

// The store's sum: 32-bit FNV-1a of every byte before it.
std::uint32_t Sum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 16777619u;
  }
  return hash;
}

// Every key reached from the top with its values, as text.
void Walk(const platform::RegistryStore& store, const std::string& key, std::string& out) {
  out += "[" + key + "]\n";
  for (const std::string& name : store.ValueNames(key)) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (store.QueryValue(key, name, &type, nullptr, &size) != platform::RegistryStatus::Ok) {
      out += name + " unreadable\n";
      continue;
    }
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t held = size;
    if (size > 0 && store.QueryValue(key, name, nullptr, bytes.data(), &held) !=
                        platform::RegistryStatus::Ok)
      std::abort();
    if (held != size) std::abort();
    out += name + " " + std::to_string(type) + " " + std::string(bytes.begin(), bytes.end()) + "\n";
  }
  for (const std::string& sub : store.SubkeyNames(key))
    Walk(store, key.empty() ? sub : key + "\\" + sub, out);
}

// Kept past the static objects' end: the exit handler removes the folder.
std::string& FolderPath() {
  static auto* folder = new std::string;
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  platform::SetWarningSink([](std::string_view) {});
  fuzzing::EnterScratchFolder(argc, argv, "registry_fuzz");
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::current_path(error);
  struct stat info {};
  if (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode)) {
    folder = fs::path("/dev/shm") / folder.filename();
    fs::create_directories(folder, error);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(FolderPath(), ignored);
    });
  }
  FolderPath() = folder.string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(FolderPath(), error)) fs::remove(entry.path(), error);
  const std::string file = FolderPath() + "/registry.dat";
  {
    const std::uint32_t sum = Sum(data, size);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(sum >> (8 * i)));
  }
  platform::RegistryStore store(file);
  std::string before;
  Walk(store, "", before);
  if (!store.DamagedCopy().empty()) return 0;
  const std::uint32_t value = 7;
  if (store.SetValue("fuzz\\added", "Value", platform::kRegDword, &value, 4) !=
      platform::RegistryStatus::Ok)
    std::abort();
  std::string held;
  Walk(store, "", held);
  platform::RegistryStore again(file);
  std::string read;
  Walk(again, "", read);
  if (read != held || !again.DamagedCopy().empty()) std::abort();
  return 0;
}
