#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "framework/http/http_transfer_demo.h"

namespace Quib {

// Sends one prepared HTTP request and receives the reply on a worker thread,
// so the caller polls a result state while its window stays responsive. Every
// state change is written into a recorded demo; during demo playback no socket
// is opened and the recorded states are replayed instead.
class HTTPTransfer {
 public:
  enum : int {
    kDone = 0,           // the reply was received without an error
    kIdle = 1,           // after construction and after Reset
    kRunning = 2,        // from PrepareTransfer until the worker ends
    kNotFound = 3,       // the server answered with status "404"
    kBadStatus = 4,      // a status other than "200" and "404"
    kAborted = 5,        // Abort was called
    kSocketFailed = 6,   // no socket could be made, or waiting on it failed
    kHostNotFound = 7,   // the host could not be resolved
    kConnectFailed = 8,  // the connection failed
    kSendFailed = 9,     // sending failed
    kBadReply = 10,      // the reply ended early or broke its framing
  };

  HTTPTransfer();
  virtual ~HTTPTransfer();
  HTTPTransfer(const HTTPTransfer&) = delete;
  HTTPTransfer& operator=(const HTTPTransfer&) = delete;

  // Starts sending `request` unchanged (the caller writes the request line and
  // headers) to the host and port taken from `address`.
  void SendRequest(const std::string& address, const std::string& request);
  // The worker ends at once and the state becomes kAborted.
  void Abort();
  // Back to kIdle with a new id, after waiting for a running worker.
  void Reset();
  // The state, kept in step with a recorded or played demo first.
  int GetResultCode();
  // Waits while the transfer is busy. In demo playback it replays the states
  // recorded for this transfer at the current update and returns.
  void WaitFinished();

  // Read after a final state: the reply body (chunked encoding removed) and the
  // last "Content-Length" value (0 without one).
  const std::string& GetContent() const { return content_; }
  int GetContentLength() const { return contentLength_; }

  int32_t GetId() const { return id_; }
  bool IsBusy() const { return busy_; }
  // The parts of the address: "http" of "http://host/path", the host, the port
  // (80 unless given after ':') and the path ("/" when none).
  const std::string& GetProtocol() const { return protocol_; }
  const std::string& GetHost() const { return host_; }
  int GetPort() const { return port_; }
  const std::string& GetPath() const { return path_; }

  // Ids start again at 1, as in a freshly started program (demo replay tests).
  static void RestartIdCounter();
  // The demo every transfer records into and replays from; null for none.
  // Answers the previous one.
  static HTTPTransferDemo* SetDemo(HTTPTransferDemo* demo);

 protected:
  void PrepareTransfer(const std::string& address);
  void StartTransfer();

 private:
  void Fail(int state);
  // Waits until the socket is readable or writable as asked; false on failure
  // or when stopped.
  [[nodiscard]] bool WaitForSocket(bool readable, bool writable);
  void ThreadProc();
  [[nodiscard]] bool Connect();
  void SendAll();
  void Receive();
  void Finish();
  void JoinWorker();
  void SyncWithDemo();
  // Playback: replays the record due now when it belongs to this transfer.
  bool ReplayDueState();

  int32_t id_ = 0;
  int socket_ = -1;
  int wakeFd_ = -1;  // written by Abort to end a wait at once
  std::string request_;
  std::string address_;
  std::string protocol_;
  std::string host_;
  int port_ = 80;
  std::string path_;
  int contentLength_ = 0;
  std::string content_;

  std::atomic<bool> busy_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> aborted_{false};
  // What the caller sees; a final value is published only when the worker has
  // written everything else.
  std::atomic<int> state_{kIdle};
  // The worker's own failure, published when it ends.
  std::atomic<int> failure_{kRunning};
  int lastRecordedState_ = kIdle;

  std::thread worker_;
  std::mutex finishMutex_;
  std::condition_variable finished_;
};

}  // namespace Quib
