#pragma once
#include <string>

namespace platform {

// One running instance per name and user. The first instance holds a lock
// file in the user's runtime folder and listens on a socket beside it, through
// which a later instance asks it to raise its window.
class SingleInstanceLock {
 public:
  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this process is now the holder. False when another process
  // holds the name (AlreadyExisted) or the lock cannot be made at all (one
  // warning; the program then runs as if it were the first).
  bool Acquire(const std::string& name);
  bool AlreadyExisted() const { return alreadyExisted_; }
  bool Held() const { return lockFd_ >= 0; }
  // The lock file of the last Acquire.
  const std::string& LockPath() const { return lockPath_; }
  // From a later instance: asks the holder to raise its window. False when
  // the holder cannot be reached.
  [[nodiscard]] bool NotifyHolder();
  // The holder: the raise requests that arrived since the last call.
  int TakeRaiseRequests();
  void Release();

  // $XDG_RUNTIME_DIR, else a folder of the user's own under the temporary
  // folder; made (for the user only) when it is missing.
  static std::string RuntimeFolder();

 private:
  std::string lockPath_;
  std::string socketPath_;
  int lockFd_ = -1;
  int socketFd_ = -1;
  bool alreadyExisted_ = false;
};

}  // namespace platform
