/*
 * Decides which process holds a name by an flock on a file, and lets refused processes send the
 * holder short datagrams over a Unix socket. Acquire derives both paths from the name, takes the
 * lock first and only then replaces the socket, so the lock alone settles ownership. A refused
 * Acquire still leaves the socket path set, and NotifyHolder depends on that. The holder collects
 * the messages by polling TakeRaiseRequests.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/user_folders.h"
#include "platform/warning.h"

namespace platform {
namespace {

constexpr char kRaise[] = "raise";

// Only characters that are safe in a file name; a name too long for a socket
// address is shortened and told apart by its hash.
std::string FileNamePart(const std::string& name) {
  std::string part;
  for (char c : name) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    part += safe ? c : '_';
  }
  // "../x" has become ".._x" by now and ends as "_.._x", so no name starts with a dot.
  if (part.empty() || part[0] == '.') part.insert(part.begin(), '_');
  // At most 32 + 1 + 10 = 43 characters remain. The hash is of the original name, so long names
  // that differ only after the cut or in replaced characters normally stay apart.
  if (part.size() > 48)
    part = part.substr(0, 32) + "-" + std::to_string(std::hash<std::string>{}(name) % 1000000007u);
  return part;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  // The path must leave room for its ending zero.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string SingleInstanceLock::RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    // A folder named for this process alone (a test's) may not be there yet.
    std::error_code ignored;
    if (!std::filesystem::is_directory(runtime, ignored)) {
      std::filesystem::create_directories(runtime, ignored);
      ::chmod(runtime, 0700);
    }
    return runtime;
  }
  std::string folder = TempFolder() + "velmora-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

bool SingleInstanceLock::Acquire(const std::string& name) {
  Release();
  alreadyExisted_ = false;
  const std::string base = RuntimeFolder() + "/" + FileNamePart(name);
  lockPath_ = base + ".lock";
  socketPath_ = base + ".sock";
  // O_CLOEXEC keeps a program started later from inheriting the descriptor and holding the lock
  // after this process ends.
  const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    Warn("the single-instance lock cannot be made: " + lockPath_);
    return false;
  }
  // The lock goes with the open file, so a second object in this same process is refused too, and
  // the kernel drops it when the holder dies.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    alreadyExisted_ = true;
    return false;
  }
  lockFd_ = fd;
  // Holding the lock, a socket file left by a crashed holder can go.
  ::unlink(socketPath_.c_str());
  sockaddr_un address;
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock >= 0 && FillAddress(socketPath_, address) &&
      ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    socketFd_ = sock;
  } else {
    if (sock >= 0) ::close(sock);
    Warn("a later instance cannot reach this one: " + socketPath_);
  }
  return true;
}

bool SingleInstanceLock::NotifyHolder() {
  if (socketPath_.empty()) return false;
  sockaddr_un address;
  if (!FillAddress(socketPath_, address)) return false;
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return false;
  const ssize_t sent = ::sendto(sock, kRaise, sizeof(kRaise) - 1, 0,
                                reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::close(sock);
  return sent == static_cast<ssize_t>(sizeof(kRaise) - 1);
}

int SingleInstanceLock::TakeRaiseRequests() {
  if (socketFd_ < 0) return 0;
  int count = 0;
  char buffer[16];
  for (;;) {
    // The socket does not block, so an empty queue gives -1 and ends the loop. Other messages are
    // taken off the queue without being counted.
    const ssize_t got = ::recv(socketFd_, buffer, sizeof(buffer), 0);
    if (got < 0) break;
    if (got == static_cast<ssize_t>(sizeof(kRaise) - 1) &&
        std::memcmp(buffer, kRaise, sizeof(kRaise) - 1) == 0)
      ++count;
  }
  return count;
}

void SingleInstanceLock::Release() {
  // The socket file goes while the lock is still held; after unlocking, the unlink could remove
  // the socket of the next holder.
  if (socketFd_ >= 0) {
    ::close(socketFd_);
    ::unlink(socketPath_.c_str());
    socketFd_ = -1;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace platform
