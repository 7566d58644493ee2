#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/atomic_file.h"
#include "platform/file_names.h"
#include "platform/start_gate.h"
#include "platform/user_folders.h"
#include "platform/warning.h"
#include "platform/whole_file.h"

namespace platform {
namespace {

// File layout (little-endian): "QREG", version 1, key count; per key its path
// (16-bit length, bytes) and value count; per value its name (16-bit length,
// bytes), type, byte count and bytes; last a 32-bit FNV-1a sum of all before.
constexpr char kMagic[4] = {'Q', 'R', 'E', 'G'};
constexpr uint32_t kVersion = 1;
constexpr size_t kMaxName = 0xFFFF;
// The program keeps a few hundred bytes of settings here: a file far larger
// is refused before any of it is read, and never written.
constexpr uint64_t kLargestFile = uint64_t{1} << 20;

uint32_t Checksum(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 16777619u;
  }
  return hash;
}

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

class Writer {
 public:
  void U16(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Text(const std::string& s) {
    U16(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> bytes;
};

// Every read checks what is left; a short read fails the whole load.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  bool U16(uint32_t& v) {
    if (left_ < 2) return false;
    v = data_[0] | (data_[1] << 8);
    Skip(2);
    return true;
  }
  bool U32(uint32_t& v) {
    if (left_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[i]) << (8 * i);
    Skip(4);
    return true;
  }
  bool Bytes(size_t count, std::vector<uint8_t>& out) {
    if (left_ < count) return false;
    out.assign(data_, data_ + count);
    Skip(count);
    return true;
  }
  bool Text(std::string& s) {
    uint32_t length = 0;
    if (!U16(length) || left_ < length) return false;
    s.assign(reinterpret_cast<const char*>(data_), length);
    Skip(length);
    return true;
  }
  size_t Left() const { return left_; }

 private:
  void Skip(size_t n) {
    data_ += n;
    left_ -= n;
  }
  const uint8_t* data_;
  size_t left_;
};

std::atomic<int> gReadFaults{0};

bool TakeInjectedReadFault() {
  int left = gReadFaults.load();
  while (left > 0 && !gReadFaults.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

// How long a change waits for another program to let go of the lock: tries
// this many times, this far apart, heeding a stop asked meanwhile.
constexpr int kLockTries = 100;
constexpr long kLockTryNs = 10'000'000;
// Locks another program held past the wait, and lock names where something
// the program did not make stands, told once each. Never destroyed: a
// change at the process's end may still look.
std::mutex& LockToldMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::set<std::string>& LockTold() {
  static auto* told = new std::set<std::string>;
  return *told;
}
// True the first time `what` is asked about.
bool FirstLockNews(const std::string& what) {
  std::lock_guard<std::mutex> told(LockToldMutex());
  return LockTold().insert(what).second;
}
bool LockNewsTold(const std::string& what) {
  std::lock_guard<std::mutex> told(LockToldMutex());
  return LockTold().count(what) != 0;
}

// An exclusive lock between processes on a file beside the store, held while
// alive. The store itself is replaced by rename, so it cannot carry the lock.
// Opened through the one opener (nothing is made through a link leading
// nowhere) and waited for a bounded time: without the lock (no folder, no
// rights, another program holding it past the wait, a stop asked) the
// caller decides whether to go on unlocked. Where something the program did
// not make stands at the lock's name (a folder, a pipe, a link to a device
// or to nothing), it is left as it is and told once, and the store's folder
// is locked in its place: every copy of the program meets the same thing
// there and takes the same lock.
class FileLock {
 public:
  explicit FileLock(const std::string& file) {
    if (file.empty()) return;
    const size_t slash = file.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : file.substr(0, slash);
    if (slash != std::string::npos && slash > 0) (void)MakeFolders(folder);
    std::string name = file + ".lock";
    fd_ = OpenRegularFile(name.c_str(), O_RDWR | O_CREAT);
    if (fd_ < 0) {
      const std::string standing = NotOwnFile(name);
      if (standing.empty()) return;
      if (FirstLockNews(name + " standing"))
        WarnPlayer("the settings' lock \"" + name + "\" cannot be taken: " + standing +
                   "; the settings' folder is locked in its place");
      name = folder;
      fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
      if (fd_ < 0) return;
    }
    // Once waited for in vain, the lock is only tried: the game does not
    // stall at every change while that program holds it.
    const int tries_left = LockNewsTold(name) ? 0 : kLockTries;
    for (int tries = 0;; ++tries) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if ((errno != EWOULDBLOCK && errno != EINTR) || StopRequested()) return;
      if (tries >= tries_left) break;
      const struct timespec pause = {0, kLockTryNs};
      (void)::nanosleep(&pause, nullptr);
    }
    if (FirstLockNews(name))
      WarnPlayer("the settings' lock \"" + name +
                 "\" is held by another program (another copy of the game?) and was not let go "
                 "within a second: the settings are written without it, and that program's "
                 "changes to them may be lost");
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace

std::string NormaliseRegistryPath(const std::string& key) {
  std::string out;
  bool pendingSeparator = false;
  for (char c : key) {
    if (c == '\\' || c == '/') {
      pendingSeparator = !out.empty();
      continue;
    }
    if (pendingSeparator) out += '\\';
    pendingSeparator = false;
    out += c;
  }
  return out;
}

RegistryStore::RegistryStore(std::string file) : file_(std::move(file)) {}

void RegistryStore::Reopen(const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = file;
  loaded_ = false;
  keys_.clear();
  damagedCopy_.clear();
  writeFault_.clear();
  toldWriteFault_.clear();
  readFault_.clear();
}

std::string RegistryStore::File() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_;
}

int RegistryStore::RemoveLeftovers() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_.empty() || PlayerWritesHeld()) return 0;
  // Without the lock a write of another program's may be under way: its
  // file is left for a later start.
  FileLock changes(file_);
  if (!changes.Held()) return 0;
  return RemoveLeftoversOf(file_);
}

std::string RegistryStore::DamagedCopy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  return damagedCopy_;
}

std::string RegistryStore::TakeWriteFault() {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  std::string fault;
  fault.swap(writeFault_);
  return fault;
}

std::string RegistryStore::TakeReadFault() {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  std::string fault;
  fault.swap(readFault_);
  return fault;
}

std::string RegistryStore::TakeDamagedCopy() {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  std::string copy;
  copy.swap(damagedCopy_);
  return copy;
}

void RegistryStore::EnsureLoaded() const {
  if (loaded_) return;
  loaded_ = true;
  Load();
}

void RegistryStore::Load() const {
  keys_.clear();
  damagedCopy_.clear();
  const ReadResult read = Read(keys_);
  switch (read) {
    case ReadResult::Missing:  // no store yet: every value is at its default
    case ReadResult::Ok:
      return;
    case ReadResult::NotAFile: {
      // Left alone: never read, written nor moved.
      const std::string standing = NotOwnFile(file_);
      writeFault_ = standing.empty() ? "it is not a file; it is left as it is" : standing;
      // Told here once; the writes that then fail for it say nothing more.
      toldWriteFault_ = writeFault_;
      Warn("registry file '" + file_ + "' is not a file (" + writeFault_ +
           "); settings start from their defaults and are not kept");
      return;
    }
    case ReadResult::Unreadable: {
      // Left in place: the next change tries again and puts it aside only then.
      const int error = errno;
      readFault_ = error != 0 ? std::strerror(error) : "it cannot be read";
      Warn("registry file '" + file_ + "' cannot be read; settings start from their defaults");
      return;
    }
    case ReadResult::Damaged:
    case ReadResult::TooLarge:
      break;
  }
  if (PlayerWritesHeld()) {
    // Read as empty; put aside at the first load once the start goes on.
    asideWhenReleased_ = true;
    return;
  }
  // Kept aside for a look; the next write makes a fresh store.
  const std::string why = read == ReadResult::TooLarge
                              ? "' is far larger than the program writes and was not read"
                              : "' is damaged";
  const KeptAside kept = PutAside(".damaged");
  const std::string& aside = kept.path;
  if (!aside.empty()) {
    // Told once: a link's file kept by an earlier run was told then.
    if (!kept.earlier) damagedCopy_ = aside;
    Warn("registry file '" + file_ + why + "; kept as '" + aside +
         "', settings start from their defaults");
  } else {
    Warn("registry file '" + file_ + why +
         " and could not be put aside; settings start from their defaults");
  }
}

RegistryStore::ReadResult RegistryStore::Read(Keys& keys) const {
  keys.clear();
  errno = 0;
  if (file_.empty()) return ReadResult::Missing;
  // Through a link only to a regular file (the player's own set-up): what
  // else the program did not make is never taken in.
  struct stat info;
  if (::lstat(file_.c_str(), &info) != 0) return ReadResult::Missing;
  if (!NotOwnFile(file_).empty()) return ReadResult::NotAFile;
  if (TakeInjectedReadFault()) {
    errno = EIO;
    return ReadResult::Unreadable;
  }
  std::string text;
  switch (ReadWholeFile(file_, text, kLargestFile)) {
    case WholeFileRead::Ok:
      break;
    case WholeFileRead::Missing:
      return ReadResult::Missing;
    case WholeFileRead::NotAFile:
      return ReadResult::NotAFile;
    case WholeFileRead::TooLarge:
      return ReadResult::TooLarge;
    case WholeFileRead::Unreadable:
      return ReadResult::Unreadable;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  bool ok = text.size() >= 16 && std::memcmp(bytes, kMagic, 4) == 0;
  if (ok) {
    const size_t body = text.size() - 4;
    Reader sum(bytes + body, 4);
    uint32_t stored = 0;
    ok = sum.U32(stored) && stored == Checksum(bytes, body);
    Reader r(bytes + 4, body - 4);
    uint32_t version = 0;
    uint32_t keyCount = 0;
    ok = ok && r.U32(version) && version == kVersion && r.U32(keyCount);
    for (uint32_t k = 0; ok && k < keyCount; ++k) {
      std::string path;
      uint32_t valueCount = 0;
      ok = r.Text(path) && r.U32(valueCount);
      if (!ok) break;
      const std::string normalised = NormaliseRegistryPath(path);
      Key& key = keys[Lower(normalised)];
      key.path = normalised;
      for (uint32_t v = 0; ok && v < valueCount; ++v) {
        Value value;
        uint32_t size = 0;
        ok = r.Text(value.name) && r.U32(value.type) && r.U32(size) && r.Bytes(size, value.data);
        if (ok) key.values[Lower(value.name)] = std::move(value);
      }
    }
    ok = ok && r.Left() == 0;
  }
  if (ok) return ReadResult::Ok;
  keys.clear();
  return ReadResult::Damaged;
}

KeptAside RegistryStore::PutAside(const std::string& suffix) const {
  return KeepAside(file_, [&suffix](const std::string& base, int n) {
    return n == 1 ? base + suffix : base + suffix + "." + std::to_string(n - 1);
  });
}

bool RegistryStore::Save(const Keys& keys, std::string& error) const {
  Writer w;
  w.bytes.insert(w.bytes.end(), kMagic, kMagic + 4);
  w.U32(kVersion);
  w.U32(static_cast<uint32_t>(keys.size()));
  for (const auto& [lower, key] : keys) {
    w.Text(key.path);
    w.U32(static_cast<uint32_t>(key.values.size()));
    for (const auto& [lowerName, value] : key.values) {
      w.Text(value.name);
      w.U32(value.type);
      w.U32(static_cast<uint32_t>(value.data.size()));
      w.bytes.insert(w.bytes.end(), value.data.begin(), value.data.end());
    }
  }
  w.U32(Checksum(w.bytes.data(), w.bytes.size()));
  if (w.bytes.size() > kLargestFile) {
    error = "'" + file_ + "' would be far larger than the program writes";
    return false;
  }
  return WriteFileAtomically(file_, w.bytes.data(), w.bytes.size(), &error);
}

RegistryStatus RegistryStore::Change(const Edit& edit) {
  EnsureLoaded();
  if (batchDepth_ > 0 || PlayerWritesHeld()) {
    // Applied to what this store holds now; to the file when the batch ends.
    bool changed = false;
    const RegistryStatus status = edit(keys_, changed);
    if (status == RegistryStatus::Ok && changed) pending_.push_back(edit);
    return status;
  }
  FileLock lock(file_);
  Keys keys;
  const ReadResult read = Read(keys);
  switch (read) {
    case ReadResult::Missing:
    case ReadResult::Ok:
      break;
    case ReadResult::NotAFile:
      // What stands there is left alone: the write below refuses to replace it.
      break;
    case ReadResult::Unreadable:
    case ReadResult::Damaged:
    case ReadResult::TooLarge: {
      const bool damaged = read != ReadResult::Unreadable;
      const KeptAside kept = PutAside(damaged ? ".damaged" : ".unreadable");
      const std::string& aside = kept.path;
      if (aside.empty()) {
        Warn("registry not written: '" + file_ + "' cannot be read nor put aside");
        return RegistryStatus::WriteFailed;
      }
      // A link's file stays behind the link until the write below replaces
      // it: kept already (by the load), told already.
      if (kept.earlier) break;
      if (damaged) damagedCopy_ = aside;
      Warn("registry file '" + file_ + "' cannot be read; kept as '" + aside +
           "', a new one is started");
      break;
    }
  }
  // What others wrote since is taken in either way.
  keys_ = keys;
  bool changed = false;
  const RegistryStatus status = edit(keys, changed);
  if (status != RegistryStatus::Ok || !changed) return status;
  std::string error;
  if (!Save(keys, error)) {
    const size_t quote = error.rfind("': ");
    writeFault_ = quote == std::string::npos ? error : error.substr(quote + 3);
    // The same fault of every later write was told with the first.
    if (writeFault_ != toldWriteFault_) Warn("registry not written: " + error);
    toldWriteFault_ = writeFault_;
    return RegistryStatus::WriteFailed;
  }
  ++writes_;
  keys_ = std::move(keys);
  return RegistryStatus::Ok;
}

void RegistryStore::BeginBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++batchDepth_;
}

RegistryStatus RegistryStore::EndBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (batchDepth_ == 0 || --batchDepth_ > 0) return RegistryStatus::Ok;
  return WritePending();
}

RegistryStatus RegistryStore::WritePending() {
  if (batchDepth_ > 0 || pending_.empty() || PlayerWritesHeld()) return RegistryStatus::Ok;
  std::vector<Edit> edits;
  edits.swap(pending_);
  // Once more on the file as it is now: another program's changes since
  // stay, and a value set back to what the file holds writes nothing.
  return Change([&edits](Keys& keys, bool& changed) {
    for (const Edit& edit : edits) {
      bool one = false;
      if (edit(keys, one) == RegistryStatus::Ok) changed = changed || one;
    }
    return RegistryStatus::Ok;
  });
}

RegistryStatus RegistryStore::WriteHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (asideWhenReleased_) {
    // Loaded again: the damaged file is put aside and told now.
    asideWhenReleased_ = false;
    loaded_ = false;
    EnsureLoaded();
  }
  return WritePending();
}

void RegistryStore::DropHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.clear();
  asideWhenReleased_ = false;
  loaded_ = false;
}

uint64_t RegistryStore::WriteCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

RegistryStore::Batch::Batch(RegistryStore& store) : store_(store) { store_.BeginBatch(); }

RegistryStore::Batch::~Batch() { (void)store_.EndBatch(); }

RegistryStore::Key* RegistryStore::MakeKey(Keys& keys, const std::string& normalised) {
  // Every key above exists as well, as the system's keys do.
  size_t from = 0;
  Key* key = nullptr;
  for (;;) {
    const size_t at = normalised.find('\\', from);
    const std::string part = normalised.substr(0, at);
    Key& k = keys[Lower(part)];
    if (k.path.empty()) k.path = part;
    key = &k;
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return key;
}

bool RegistryStore::KeyExists(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  const std::string normalised = NormaliseRegistryPath(key);
  return normalised.empty() || keys_.count(Lower(normalised)) != 0;
}

RegistryStatus RegistryStore::CreateKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string normalised = NormaliseRegistryPath(key);
  if (normalised.size() > kMaxName) return RegistryStatus::InvalidName;
  if (normalised.empty()) return RegistryStatus::Ok;
  return Change([normalised](Keys& keys, bool& changed) {
    changed = keys.count(Lower(normalised)) == 0;
    if (changed) MakeKey(keys, normalised);
    return RegistryStatus::Ok;
  });
}

RegistryStatus RegistryStore::SetValue(const std::string& key, const std::string& name,
                                       uint32_t type, const void* data, uint32_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string normalised = NormaliseRegistryPath(key);
  if (normalised.size() > kMaxName || name.size() > kMaxName || (data == nullptr && size != 0))
    return RegistryStatus::InvalidName;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> wanted(bytes, bytes + size);
  return Change([normalised, name, type, wanted](Keys& keys, bool& changed) {
    Key* k = normalised.empty() ? &keys[""] : MakeKey(keys, normalised);
    const auto [at, added] = k->values.try_emplace(Lower(name));
    Value& value = at->second;
    // The same value again changes nothing, and writes nothing.
    changed = added || value.name != name || value.type != type || value.data != wanted;
    value.name = name;
    value.type = type;
    value.data = wanted;
    return RegistryStatus::Ok;
  });
}

RegistryStatus RegistryStore::QueryValue(const std::string& key, const std::string& name,
                                         uint32_t* type, void* data, uint32_t* size) const {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  const auto k = keys_.find(Lower(NormaliseRegistryPath(key)));
  if (k == keys_.end()) return RegistryStatus::KeyNotFound;
  const auto v = k->second.values.find(Lower(name));
  if (v == k->second.values.end()) return RegistryStatus::ValueNotFound;
  const Value& value = v->second;
  if (type != nullptr) *type = value.type;
  const uint32_t needed = static_cast<uint32_t>(value.data.size());
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return RegistryStatus::Ok;
  }
  if (size == nullptr || *size < needed) {
    if (size != nullptr) *size = needed;
    return RegistryStatus::MoreData;
  }
  if (needed != 0) std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::DeleteValue(const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string lower = Lower(NormaliseRegistryPath(key));
  return Change([lower, name](Keys& keys, bool& changed) {
    const auto k = keys.find(lower);
    if (k == keys.end()) return RegistryStatus::KeyNotFound;
    if (k->second.values.erase(Lower(name)) == 0) return RegistryStatus::ValueNotFound;
    changed = true;
    return RegistryStatus::Ok;
  });
}

RegistryStatus RegistryStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string lower = Lower(NormaliseRegistryPath(key));
  if (lower.empty()) return RegistryStatus::KeyNotFound;
  return Change([lower](Keys& keys, bool& changed) {
    if (keys.count(lower) == 0) return RegistryStatus::KeyNotFound;
    for (auto it = keys.begin(); it != keys.end();) {
      const bool below = it->first == lower || (it->first.size() > lower.size() &&
                                                it->first.compare(0, lower.size(), lower) == 0 &&
                                                it->first[lower.size()] == '\\');
      it = below ? keys.erase(it) : std::next(it);
    }
    changed = true;
    return RegistryStatus::Ok;
  });
}

std::vector<std::string> RegistryStore::ValueNames(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  std::vector<std::string> names;
  const auto k = keys_.find(Lower(NormaliseRegistryPath(key)));
  if (k != keys_.end())
    for (const auto& [lower, value] : k->second.values) names.push_back(value.name);
  return names;
}

std::vector<std::string> RegistryStore::SubkeyNames(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  EnsureLoaded();
  const std::string lower = Lower(NormaliseRegistryPath(key));
  const std::string prefix = lower.empty() ? std::string() : lower + "\\";
  std::vector<std::string> names;
  for (const auto& [path, k] : keys_) {
    if (path.empty() || path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
      continue;
    if (path.find('\\', prefix.size()) != std::string::npos) continue;
    names.push_back(k.path.substr(prefix.size()));
  }
  return names;
}

void InjectRegistryReadFailure(int count) { gReadFaults.store(count); }

std::string DefaultUserRegistryFile() {
  const std::string folder = UserConfigFolder();
  if (folder.empty()) return std::string();
  return folder + "/velmora/registry.dat";
}

namespace {
std::mutex gUserRegistryMutex;
bool gUserRegistryPointed = false;
}  // namespace

RegistryStore& UserRegistry() {
  static RegistryStore store{std::string()};
  std::lock_guard<std::mutex> lock(gUserRegistryMutex);
  if (!gUserRegistryPointed) {
    gUserRegistryPointed = true;
    store.Reopen(DefaultUserRegistryFile());
  }
  return store;
}

void SetUserRegistryFile(const std::string& file) {
  RegistryStore& store = UserRegistry();
  store.Reopen(file.empty() ? DefaultUserRegistryFile() : file);
}

}  // namespace platform
