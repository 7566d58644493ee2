/*
 * Runs one HTTP exchange over a non-blocking IPv4 socket on a worker thread while the caller polls
 * an atomic state. SendRequest splits the address, then starts a worker that connects, sends,
 * receives and ends in Finish. The steps report trouble through Fail, which only stores a code and
 * raises stop_; Finish publishes the worker's final state after the content is written.
 * GetResultCode and WaitFinished also record state changes into the installed demo, and during
 * playback they take the states from it while no worker starts.
 */
#include "framework/http/http_transfer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "framework/http/http_response_parser.h"

namespace Quib {

namespace {

std::atomic<int32_t> gNextTransferId{1};
std::atomic<HTTPTransferDemo*> gDemo{nullptr};

bool DemoPlaying() {
  HTTPTransferDemo* demo = gDemo;
  return demo != nullptr && demo->IsPlaying();
}

int32_t NextId() { return gNextTransferId.fetch_add(1); }

// The decimal number at the front of the text, as atoi reads it, kept within int.
int LeadingNumber(const std::string& text) {
  errno = 0;
  // Text without leading digits gives 0, so "host:" ends with port 0, which Connect refuses.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool Retry(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

void HTTPTransfer::RestartIdCounter() { gNextTransferId = 1; }

HTTPTransferDemo* HTTPTransfer::SetDemo(HTTPTransferDemo* demo) { return gDemo.exchange(demo); }

HTTPTransfer::HTTPTransfer() : id_(NextId()) { wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

HTTPTransfer::~HTTPTransfer() {
  Abort();
  // The worker must have ended before wakeFd_ is closed, because its poll still watches that
  // descriptor.
  JoinWorker();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void HTTPTransfer::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void HTTPTransfer::SendRequest(const std::string& address, const std::string& request) {
  // Copied first, since the text may be this transfer's own content_, which Reset clears.
  const std::string text = request;
  PrepareTransfer(address);
  request_ = text;
  StartTransfer();
}

void HTTPTransfer::Abort() {
  // Set before stop_: a worker that saw stop_ first could reach Finish with aborted_ still false
  // and publish kDone.
  aborted_ = true;
  stop_ = true;
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
  }
}

void HTTPTransfer::Reset() {
  if (running_) {
    Abort();
    WaitFinished();
  }
  JoinWorker();
  busy_ = false;
  state_ = kIdle;
  lastRecordedState_ = kIdle;
  id_ = NextId();
  content_.clear();
  address_.clear();
  request_.clear();
  path_.clear();
  stop_ = false;
  aborted_ = false;
  if (wakeFd_ >= 0) {
    // Empties the eventfd so an old wake does not disturb the next transfer's waits; it is
    // non-blocking, so a read with nothing pending returns at once.
    uint64_t pending = 0;
    [[maybe_unused]] const ssize_t drained = read(wakeFd_, &pending, sizeof pending);
  }
}

void HTTPTransfer::PrepareTransfer(const std::string& addressText) {
  const std::string address = addressText;  // it may be one of our own texts, which Reset clears
  Reset();
  // The second id drawn, after the one in Reset: a transfer constructed with id 1 sends its first
  // request as id 3 if no other transfer drew one. Replay asks for records by id, so the number of
  // draws has to stay the same between recording and playback.
  id_ = NextId();
  address_ = address;
  stop_ = false;
  aborted_ = false;
  failure_ = kRunning;
  state_ = kRunning;
  content_.clear();
  contentLength_ = 0;
  port_ = 80;
  protocol_.clear();

  size_t hostStart = 0;
  const size_t slashes = address.find("//");
  if (slashes != std::string::npos) {
    hostStart = slashes + 2;
    protocol_ = address.substr(0, slashes > 0 ? slashes - 1 : 0);
  }
  const size_t slash = address.find('/', hostStart);
  if (slash == std::string::npos) {
    host_ = address.substr(hostStart);
    path_.assign(1, '/');  // not from a literal: GCC 12 warns wrongly on that
  } else {
    host_ = address.substr(hostStart, slash - hostStart);
    path_ = address.substr(slash);
  }
  const size_t colon = host_.find(':');
  if (colon != std::string::npos) {
    port_ = LeadingNumber(host_.substr(colon + 1));
    host_.resize(colon);
  }
}

void HTTPTransfer::StartTransfer() {
  busy_ = true;
  if (DemoPlaying()) return;
  // Assigning to a std::thread that is still joinable would terminate the program.
  JoinWorker();
  running_ = true;
  worker_ = std::thread([this] { ThreadProc(); });
}

// A later call replaces an earlier code, which lets a step turn kSocketFailed from WaitForSocket
// into its own failure.
void HTTPTransfer::Fail(int state) {
  failure_ = state;
  stop_ = true;
}

int HTTPTransfer::GetResultCode() {
  SyncWithDemo();
  return state_;
}

void HTTPTransfer::WaitFinished() {
  if (DemoPlaying()) {
    // No worker runs and the update cannot advance while we wait: take what
    // the recording saw at this update.
    while (busy_ && ReplayDueState()) {
    }
    return;
  }
  while (busy_) {
    SyncWithDemo();
    std::unique_lock<std::mutex> lock(finishMutex_);
    finished_.wait_for(lock, std::chrono::milliseconds(20), [this] { return !busy_; });
  }
}

bool HTTPTransfer::WaitForSocket(bool readable, bool writable) {
  while (!stop_) {
    pollfd fds[2] = {};
    fds[0].fd = socket_;
    fds[0].events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
    fds[1].fd = wakeFd_;
    fds[1].events = POLLIN;
    // The 100 ms limit makes the loop look at stop_ again even when no wakeFd_ could be made.
    const int count = poll(fds, wakeFd_ >= 0 ? 2 : 1, 100);
    if (count < 0) {
      if (errno == EINTR) continue;
      Fail(kSocketFailed);
      return false;
    }
    if (fds[0].revents & (POLLERR | POLLNVAL)) {
      Fail(kSocketFailed);
      return false;
    }
    // A hang-up counts as ready, so recv can still take the remaining bytes and then see the end.
    if (fds[0].revents & (POLLIN | POLLOUT | POLLHUP)) return true;
    if ((fds[1].revents & POLLIN) && !stop_) {
      // A wake left over from an abort before this transfer: drop it.
      uint64_t pending = 0;
      [[maybe_unused]] const ssize_t drained = read(wakeFd_, &pending, sizeof pending);
    }
  }
  // A stop also answers true, so callers test stop_ again before using the socket.
  return true;
}

bool HTTPTransfer::Connect() {
  in_addr address{};
  if (host_.empty()) {
    Fail(kHostNotFound);
    return false;
  }
  if (inet_aton(host_.c_str(), &address) == 0) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host_.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
      Fail(kHostNotFound);
      return false;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  if (stop_) return false;
  // A port outside the 16-bit range would connect somewhere else once truncated.
  if (port_ < 1 || port_ > 65535) {
    Fail(kConnectFailed);
    return false;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port_));
  target.sin_addr = address;
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) {
    Fail(kConnectFailed);
    return false;
  }
  if (!WaitForSocket(false, true)) {
    Fail(kConnectFailed);
    return false;
  }
  if (stop_) return false;
  int error = 0;
  socklen_t size = sizeof error;
  // Writable only means the attempt is over; SO_ERROR tells whether it succeeded.
  if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    Fail(kConnectFailed);
    return false;
  }
  return true;
}

void HTTPTransfer::SendAll() {
  size_t sent = 0;
  while (sent < request_.size() && !stop_) {
    if (!WaitForSocket(false, true)) {
      Fail(kSendFailed);
      break;
    }
    if (stop_) break;
    // No SIGPIPE when the server has gone: the failure becomes a state.
    const ssize_t n = send(socket_, request_.data() + sent, request_.size() - sent, MSG_NOSIGNAL);
    if (n >= 1) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && Retry(errno)) {
      continue;
    } else {
      Fail(kSendFailed);
    }
  }
  request_.erase(0, sent);
}

void HTTPTransfer::Receive() {
  HttpResponseParser parser;
  char bytes[4096];
  while (!stop_) {
    if (!WaitForSocket(true, false) || stop_) break;
    const ssize_t n = recv(socket_, bytes, sizeof bytes, 0);
    if (n < 0) {
      if (Retry(errno)) continue;
      Fail(kSocketFailed);
      break;
    }
    // Zero bytes mean the server closed; the parser's Finish then decides whether that completes
    // the reply or cuts it short.
    const HttpResponseParser::Outcome outcome =
        n == 0 ? parser.Finish() : parser.Feed(bytes, static_cast<size_t>(n));
    if (outcome == HttpResponseParser::Outcome::kNeedMore) continue;
    if (outcome == HttpResponseParser::Outcome::kNotFound) Fail(kNotFound);
    if (outcome == HttpResponseParser::Outcome::kOtherStatus) Fail(kBadStatus);
    if (outcome == HttpResponseParser::Outcome::kMalformed) Fail(kBadReply);
    break;
  }
  content_ = parser.Content();
  contentLength_ = parser.ContentLength();
}

void HTTPTransfer::ThreadProc() {
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (socket_ < 0) Fail(kSocketFailed);
  // Connect returns false only with stop_ set, so the next test skips Receive as well.
  if (!stop_ && Connect() && !stop_) SendAll();
  if (!stop_) Receive();
  Finish();
}

void HTTPTransfer::Finish() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  // An abort outranks any other result, even a reply that was already complete.
  if (aborted_) Fail(kAborted);
  const int result = failure_;
  // Publishing the final state last makes the content safe to read after it.
  state_ = result == kRunning ? kDone : result;
  {
    // Changed under the mutex so a waiter in WaitFinished cannot test busy_, miss the notification
    // and sleep out its full wait.
    std::lock_guard<std::mutex> lock(finishMutex_);
    running_ = false;
    busy_ = false;
  }
  finished_.notify_all();
}

void HTTPTransfer::SyncWithDemo() {
  HTTPTransferDemo* demo = gDemo;
  if (demo == nullptr) return;
  if (demo->IsPlaying()) {
    ReplayDueState();
    return;
  }
  const int state = state_;
  if (state == lastRecordedState_) return;
  // While running, the worker may be writing content_, so it is not read. lastRecordedState_ moves
  // only after a successful record, so a refused state is offered again on the next call.
  if (demo->RecordState(id_, state, state == kRunning ? std::string() : content_))
    lastRecordedState_ = state;
}

bool HTTPTransfer::ReplayDueState() {
  HTTPTransferDemo* demo = gDemo;
  int code = 0;
  std::string text;
  if (demo == nullptr || !demo->ReplayState(id_, code, text)) return false;
  content_ = text;
  // Keeps SyncWithDemo from recording this replayed state as a new change once playback is over.
  lastRecordedState_ = code;
  state_ = code;
  // The recorded worker ended here; nothing else would clear the flag.
  if (code != kRunning) busy_ = false;
  return true;
}

}  // namespace Quib
