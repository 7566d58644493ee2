#pragma once
// A one-thread HTTP server on 127.0.0.1 for tests: it accepts connections one
// after another, reads each request (headers and a "Content-Length" body) and
// hands it to a reply function that writes to the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quib::test {

class LoopbackHttpServer {
 public:
  // Gets the connection and the request read from it; the server closes the
  // connection after it returns.
  using Reply = std::function<void(int connection, const std::string& request)>;

  explicit LoopbackHttpServer(Reply reply) : reply_(std::move(reply)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listen_, 8) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
    // Tests fork crashing children while the server runs: the fork must not
    // find the serving thread half-started, holding the allocator's locks.
    std::unique_lock<std::mutex> lock(mutex_);
    idle_changed_.wait(lock, [&] { return idle_; });
  }

  ~LoopbackHttpServer() {
    Stop();
    if (listen_ >= 0) close(listen_);
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // 0 when the server could not listen.
  int port() const { return port_; }
  std::string Address(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Stops accepting and waits for the serving thread.
  void Stop() {
    stopping_ = true;
    if (listen_ >= 0) shutdown(listen_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }

  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // Waits (up to a generous bound) until `count` requests were received.
  bool WaitForRequests(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return received_.wait_for(lock, std::chrono::seconds(120),
                              [&] { return requests_.size() >= count; });
  }

  // Writes every byte; false when the peer has gone.
  static bool SendAll(int connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Waits until the peer closes its side (or the server stops).
  void WaitForPeerClose(int connection) {
    char byte;
    while (!stopping_) {
      pollfd fd{connection, POLLIN, 0};
      if (poll(&fd, 1, 50) > 0 && recv(connection, &byte, 1, 0) <= 0) return;
    }
  }

  bool stopping() const { return stopping_; }

  // A port on 127.0.0.1 that was just free and has no listener.
  static int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
    if (s >= 0) close(s);
    return port;
  }

 private:
  static std::string ReadRequest(int connection) {
    std::string request;
    char bytes[4096];
    size_t wanted = std::string::npos;
    while (wanted == std::string::npos || request.size() < wanted) {
      const ssize_t n = recv(connection, bytes, sizeof bytes, 0);
      if (n <= 0) break;
      request.append(bytes, static_cast<size_t>(n));
      const size_t end = request.find("\r\n\r\n");
      if (wanted == std::string::npos && end != std::string::npos) {
        size_t length = 0;
        for (size_t line = 0; line < end;) {
          const size_t next = request.find("\r\n", line);
          if (strncasecmp(request.c_str() + line, "Content-Length:", 15) == 0)
            length = std::strtoul(request.c_str() + line + 15, nullptr, 10);
          line = next + 2;
        }
        wanted = end + 4 + length;
      }
    }
    return request;
  }

  void Serve() {
    while (!stopping_) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_ = true;
      }
      idle_changed_.notify_all();
      const int connection = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_ = false;
      }
      if (connection < 0) return;
      const std::string request = ReadRequest(connection);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      received_.notify_all();
      reply_(connection, request);
      close(connection);
    }
  }

  Reply reply_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable received_;
  bool idle_ = false;  // waiting in accept
  std::condition_variable idle_changed_;
  std::vector<std::string> requests_;
};

}  // namespace Quib::test
