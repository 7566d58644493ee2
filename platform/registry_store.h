#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/atomic_file.h"

namespace platform {

// Value types, numbered as the system's registry numbers them.
enum RegistryValueType : uint32_t {
  kRegNone = 0,
  kRegString = 1,
  kRegExpandString = 2,
  kRegBinary = 3,
  kRegDword = 4,
};

enum class RegistryStatus {
  Ok,
  KeyNotFound,
  ValueNotFound,
  MoreData,     // the buffer is too small; the size holds the needed count
  WriteFailed,  // the store file could not be replaced; nothing changed
  InvalidName,
};

// The per-user registry: keys (paths of names separated by "\" or "/", matched
// without regard to ASCII case) holding typed values, kept in one file. Every
// change that changes something (or batch of them) rewrites the file
// atomically, so the file always holds either the state before or after it. A change holds an exclusive lock on a file
// beside the store (".lock"; its folder where something else stands at that
// name, told once) while it reads the file afresh, applies itself
// and writes, so programs sharing the file never lose each other's changes. A
// file that cannot be read as a store, or is far larger than one, is renamed
// aside (".damaged") and the store starts empty: settings fall back to their defaults instead of failing
// the start. A file that exists but cannot be opened is never replaced: a
// change first puts it aside (".unreadable"). Safe for use from any thread.
class RegistryStore {
 public:
  explicit RegistryStore(std::string file);
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // Points the store at another file, read afresh at the next use.
  void Reopen(const std::string& file);
  std::string File() const;
  // Removes the temporary files of writes that were cut short (the program
  // killed while it wrote), under the lock of changes so that no other
  // program's write in progress is touched; answers how many went.
  int RemoveLeftovers();

  bool KeyExists(const std::string& key) const;
  // Makes the key and every key above it.
  RegistryStatus CreateKey(const std::string& key);
  // Sets the value, making its key when missing.
  RegistryStatus SetValue(const std::string& key, const std::string& name, uint32_t type,
                          const void* data, uint32_t size);
  // Reads a value: `type` (when given) gets its type; `size` holds the buffer's size on
  // entry and the value's size on return. A null `data` only asks for the size. A buffer
  // smaller than the value gives MoreData and leaves it untouched.
  RegistryStatus QueryValue(const std::string& key, const std::string& name, uint32_t* type,
                            void* data, uint32_t* size) const;
  RegistryStatus DeleteValue(const std::string& key, const std::string& name);
  // Deletes the key with everything below it.
  RegistryStatus DeleteKey(const std::string& key);
  std::vector<std::string> ValueNames(const std::string& key) const;
  std::vector<std::string> SubkeyNames(const std::string& key) const;

  // Where a damaged file (or one far larger than a store's) was put aside
  // at the last load (empty when none was); the take answers it once.
  std::string DamagedCopy() const;
  std::string TakeDamagedCopy();
  // Why the settings cannot be kept in the file (what stands there is no
  // file the program made, or a write failed), and why the file could not
  // be read; each answered once, empty when nothing happened since.
  std::string TakeWriteFault();
  std::string TakeReadFault();

  // Changes made while a batch is open take effect in the store at once
  // and reach the file together, in one write, when the last open batch
  // ends; nothing is written when they changed nothing. A change inside a
  // batch answers Ok once applied; the batch's end answers for the file.
  void BeginBatch();
  RegistryStatus EndBatch();
  class Batch {
   public:
    explicit Batch(RegistryStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    RegistryStore& store_;
  };
  // How many times this store has written its file.
  uint64_t WriteCount() const;

  // While the player's writes are held (platform/start_gate.h) changes stay
  // in memory as in a batch, and a damaged file is read as empty but left
  // where it is. Once released, WriteHeld puts such a file aside and writes
  // the changes kept; DropHeld forgets them (a start that was refused).
  RegistryStatus WriteHeld();
  void DropHeld();

 private:
  struct Value {
    std::string name;
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;
  };
  struct Key {
    std::string path;                     // as first written
    std::map<std::string, Value> values;  // by lower-cased name
  };
  using Keys = std::map<std::string, Key>;  // by lower-cased, normalised path

  enum class ReadResult { Missing, Ok, NotAFile, Unreadable, Damaged, TooLarge };

  void EnsureLoaded() const;
  void Load() const;
  // Reads the file into `keys` (empty unless Ok).
  ReadResult Read(Keys& keys) const;
  // Keeps the file aside (KeepAside) as the first free name of file + suffix
  // (+ ".n"); empty when it could not.
  KeptAside PutAside(const std::string& suffix) const;
  bool Save(const Keys& keys, std::string& error) const;
  // A change of the keys; sets `changed` when it changed anything. Holds
  // its own copies of what it sets, as a batch keeps it for later.
  using Edit = std::function<RegistryStatus(Keys&, bool& changed)>;
  // Under the file lock: the file read afresh, `edit` applied to what it holds,
  // the result written when it changed. Inside a batch: applied to the
  // store's keys and kept for the batch's end.
  RegistryStatus Change(const Edit& edit);
  // The changes kept by batches or a hold, to the file once neither is open.
  RegistryStatus WritePending();
  static Key* MakeKey(Keys& keys, const std::string& normalised);

  mutable std::mutex mutex_;
  std::string file_;
  mutable bool loaded_ = false;
  mutable Keys keys_;
  mutable std::string damagedCopy_;
  mutable std::string writeFault_;
  // The write fault last told, not told again.
  mutable std::string toldWriteFault_;
  mutable std::string readFault_;
  // A damaged file met while writes were held, to be put aside once they are not.
  mutable bool asideWhenReleased_ = false;
  int batchDepth_ = 0;
  std::vector<Edit> pending_;
  uint64_t writes_ = 0;
};

// The next `count` reads of a store file fail as an unopenable file does (tests).
void InjectRegistryReadFailure(int count = 1);

// Normalises a key path: separators become "\", repeated, leading and trailing
// ones go. Empty for a path of no names.
std::string NormaliseRegistryPath(const std::string& key);

// The registry of the current user: "velmora/registry.dat" in the per-user
// configuration folder, read at first use.
RegistryStore& UserRegistry();
std::string DefaultUserRegistryFile();
// Points the user registry at another file (tests); empty goes back to the default.
void SetUserRegistryFile(const std::string& file);

}  // namespace platform
