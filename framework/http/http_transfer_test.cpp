/*
 * Exercises HTTPTransfer from outside: address splitting and ids need no network, while sending,
 * receiving, aborting and destruction run against a one-thread server on 127.0.0.1. Tests with a
 * server build it before the transfer, so the transfer and its worker are gone before the server
 * stops. The last test records two transfers into a demo buffer and replays it with the ids
 * restarted, where the states must come from the recording.
 */
#include "framework/http/http_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/http/loopback_http_server.h"

namespace Quib {
namespace {

using test::LoopbackHttpServer;

const std::string kRequest = "GET /report HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Makes the protected PrepareTransfer callable, so an address can be split without starting a
// worker.
class AddressTransfer : public HTTPTransfer {
 public:
  using HTTPTransfer::PrepareTransfer;
};

// Polls the state as a caller's frame loop would, with a generous bound.
int WaitForFinalState(HTTPTransfer& transfer) {
  // 12000 rounds of 10 ms allow about 120 seconds; after that the answer is still kRunning and the
  // caller's comparison fails.
  for (int i = 0; i < 12000 && transfer.GetResultCode() == HTTPTransfer::kRunning; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return transfer.GetResultCode();
}

TEST(HTTPTransferTest, AddressesSplitIntoTheirParts) {
  struct Case {
    const char* address;
    const char* protocol;
    const char* host;
    int port;
    const char* path;
  };
  const Case cases[] = {
      {"example.test:8080", "", "example.test", 8080, "/"},
      {"http://example.test/a/b", "http", "example.test", 80, "/a/b"},
      {"https://example.test:8443/x?y=1", "https", "example.test", 8443, "/x?y=1"},
      {"example.test", "", "example.test", 80, "/"},
      {"//example.test/", "", "example.test", 80, "/"},
      {"example.test:80x/p", "", "example.test", 80, "/p"},
  };
  AddressTransfer transfer;
  // One transfer serves all rows, so values left over would show: after port 8080 in the first row
  // the second expects 80 again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    transfer.PrepareTransfer(c.address);
    EXPECT_EQ(transfer.GetProtocol(), c.protocol);
    EXPECT_EQ(transfer.GetHost(), c.host);
    EXPECT_EQ(transfer.GetPort(), c.port);
    EXPECT_EQ(transfer.GetPath(), c.path);
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kRunning);
  }
}

TEST(HTTPTransferTest, IdsComeFromOneCounter) {
  HTTPTransfer first;
  HTTPTransfer second;
  // Compared with each other, not with fixed numbers, because other tests in the same process also
  // draw ids.
  EXPECT_EQ(second.GetId(), first.GetId() + 1);
  first.Reset();
  EXPECT_EQ(first.GetId(), second.GetId() + 1);
  EXPECT_EQ(first.GetResultCode(), HTTPTransfer::kIdle);
}

struct ServedCase {
  const char* name;
  std::string reply;
  bool keepOpen;  // the server waits for the client to close first
  int state;
  // Compared only when the state is kDone.
  std::string content;
};

std::string LongBody() {
  std::string body;
  // 150000 bytes take at least 37 reads of the worker's 4096-byte buffer. The pattern repeats
  // every 23 bytes and 4096 leaves a remainder of 2, so a lost or doubled full buffer shifts the
  // letters that follow.
  for (int i = 0; i < 150000; ++i) body += static_cast<char>('A' + i % 23);
  return body;
}

TEST(HTTPTransferTest, RepliesOfALoopbackServerEndInTheirStates) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string body = LongBody();
  // Rows with keepOpen set must end from the reply's own framing or status, since the server does
  // not close first. In the chunked row the sizes 4 and 5 join "Wiki" and "pedia"; in the cut one,
  // size 10 is hexadecimal, so 16 bytes are due and 3 arrive.
  const ServedCase cases[] = {
      {"length", ok + "Content-Length: 5\r\n\r\nhello", true, HTTPTransfer::kDone, "hello"},
      {"long length", ok + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
       true, HTTPTransfer::kDone, body},
      {"zero length", ok + "Content-Length: 0\r\n\r\n", true, HTTPTransfer::kDone, ""},
      {"chunked", ok + "transfer-encoding: chunked\r\n\r\n4;a=b\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n",
       true, HTTPTransfer::kDone, "Wikipedia"},
      {"close-delimited", ok + "\r\n" + body, false, HTTPTransfer::kDone, body},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true,
       HTTPTransfer::kNotFound, ""},
      {"server error", "HTTP/1.1 500 Internal Server Error\r\n\r\n", true, HTTPTransfer::kBadStatus,
       ""},
      {"unavailable", "HTTP/1.1 503 Service Unavailable\r\n\r\n", false, HTTPTransfer::kBadStatus,
       ""},
      {"length cut short", ok + "Content-Length: 100\r\n\r\nabc", false, HTTPTransfer::kBadReply,
       ""},
      {"chunked cut short", ok + "Transfer-Encoding: chunked\r\n\r\n10\r\nabc", false,
       HTTPTransfer::kBadReply, ""},
  };
  for (const ServedCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](int connection, const std::string&) {
      LoopbackHttpServer::SendAll(connection, c.reply);
      if (c.keepOpen) server.WaitForPeerClose(connection);
    });
    ASSERT_NE(server.port(), 0);
    HTTPTransfer transfer;
    transfer.SendRequest(server.Address("/report"), kRequest);
    EXPECT_EQ(WaitForFinalState(transfer), c.state);
    if (c.state == HTTPTransfer::kDone) {
      EXPECT_EQ(transfer.GetContent(), c.content);
    }
    EXPECT_FALSE(transfer.IsBusy());
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(server.requests()[0], kRequest);
  }
}

TEST(HTTPTransferTest, ALongRequestIsSentWhole) {
  // Larger than one send is likely to take, so SendAll has to go on from where the last part
  // ended.
  const std::string body(300000, 'q');
  const std::string request =
      "POST /upload HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  LoopbackHttpServer server([](int connection, const std::string&) {
    // The server reads the whole Content-Length body before this reply, so kDone also shows that
    // the last byte arrived.
    LoopbackHttpServer::SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  HTTPTransfer transfer;
  transfer.SendRequest(server.Address(), request);
  transfer.WaitFinished();
  EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kDone);
  EXPECT_EQ(transfer.GetContent(), "ok");
  EXPECT_EQ(transfer.GetContentLength(), 2);
  ASSERT_TRUE(server.WaitForRequests(1));
  EXPECT_EQ(server.requests()[0], request);
}

TEST(HTTPTransferTest, FailuresBeforeTheReplyEndInTheirStates) {
  const struct {
    std::string address;
    int state;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/",
       HTTPTransfer::kConnectFailed},
      {"http://no-such-host.invalid/", HTTPTransfer::kHostNotFound},
      {"http:///path", HTTPTransfer::kHostNotFound},
      {"http://127.0.0.1:70000/", HTTPTransfer::kConnectFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    HTTPTransfer transfer;
    transfer.SendRequest(c.address, kRequest);
    EXPECT_EQ(WaitForFinalState(transfer), c.state);
    EXPECT_FALSE(transfer.IsBusy());
  }
}

TEST(HTTPTransferTest, AbortEndsTheWaitForASilentServer) {
  LoopbackHttpServer server(
      [&](int connection, const std::string&) { server.WaitForPeerClose(connection); });
  HTTPTransfer transfer;
  transfer.SendRequest(server.Address(), kRequest);
  // Once the request has arrived the worker has nothing left but the reply, which this server does
  // not send, so kRunning below is certain.
  ASSERT_TRUE(server.WaitForRequests(1));
  EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kRunning);
  EXPECT_TRUE(transfer.IsBusy());
  transfer.Abort();
  transfer.WaitFinished();
  EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kAborted);
  // The transfer can be used again.
  transfer.Reset();
  EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kIdle);
}

TEST(HTTPTransferTest, DestroyingARunningTransferEndsItsWorker) {
  LoopbackHttpServer server(
      [&](int connection, const std::string&) { server.WaitForPeerClose(connection); });
  {
    // Leaving the scope must abort and join: destroying a std::thread that is still joinable
    // terminates the program.
    HTTPTransfer transfer;
    transfer.SendRequest(server.Address(), kRequest);
    ASSERT_TRUE(server.WaitForRequests(1));
  }
  // A new request on a reset transfer after an abort starts clean.
  HTTPTransfer transfer;
  transfer.SendRequest(server.Address(), kRequest);
  // The abort can hit the worker at any step. PrepareTransfer has to clear aborted_, or the next
  // request would end in kAborted instead of kConnectFailed.
  transfer.Abort();
  transfer.SendRequest("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/",
                       kRequest);
  EXPECT_EQ(WaitForFinalState(transfer), HTTPTransfer::kConnectFailed);
}

// A demo file header of version 2 with no markers, then the recorded events.
std::vector<uint8_t> DemoFile(const Buffer& events, uint32_t updates) {
  std::vector<uint8_t> out = {0x78, 0xEF, 0xBE, 0x42, 2, 0, 0, 0, 77, 0, 0, 0, 3,
                              0,    '1',  '.',  '0',  4, 0, 0, 0, 0,  0, 0, 0};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(updates >> (8 * i)));
  out.insert(out.end(), events.Data(), events.Data() + events.SizeInBytes());
  return out;
}

TEST(HTTPTransferTest, ARecordedTransferReplaysItsStatesWithoutTheNetwork) {
  QuibAppBase app;
  app.productVersion = "1.0";
  app.recording = true;
  {
    // Holds back the replies until both running states are recorded; stopping() lets the server
    // thread out when the test ends early.
    std::atomic<bool> go{false};
    LoopbackHttpServer server([&](int connection, const std::string& request) {
      while (!go && !server.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::string reply = request.find("/missing") != std::string::npos
                                    ? "HTTP/1.1 404 Not Found\r\n\r\n"
                                    : "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nstored";
      LoopbackHttpServer::SendAll(connection, reply);
    });
    // Playback finds records by transfer id, so both halves start at 1 and create and send in the
    // same order: found sends as 4 and missing as 6.
    HTTPTransfer::RestartIdCounter();
    HTTPTransfer found;
    HTTPTransfer missing;
    found.SendRequest(server.Address(), kRequest);
    missing.SendRequest(server.Address("/missing"), "GET /missing HTTP/1.1\r\n\r\n");
    // Both running states are recorded at update 0, before the server answers.
    EXPECT_EQ(found.GetResultCode(), HTTPTransfer::kRunning);
    EXPECT_EQ(missing.GetResultCode(), HTTPTransfer::kRunning);
    go = true;
    // IsBusy does not record, unlike GetResultCode, so the final states stay unrecorded until
    // updateCount is 3.
    for (int i = 0; i < 12000 && (found.IsBusy() || missing.IsBusy()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    app.updateCount = 3;
    // Asked before found, so its final record comes first.
    EXPECT_EQ(missing.GetResultCode(), HTTPTransfer::kNotFound);
    EXPECT_EQ(found.GetResultCode(), HTTPTransfer::kDone);
  }
  const std::vector<uint8_t> file = DemoFile(app.demoBuffer, 4);

  std::string error;
  ASSERT_TRUE(app.ReadDemoBytes(file.data(), file.size(), error)) << error;
  app.recording = false;
  app.playing = true;
  app.updateCount = 0;
  HTTPTransfer::RestartIdCounter();
  HTTPTransfer found;
  HTTPTransfer missing;
  // Addresses nobody serves: a real attempt would end in a failure state.
  found.SendRequest("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/",
                    kRequest);
  missing.SendRequest("http://replay.invalid/missing", kRequest);
  // Replays the running state recorded at update 0; only a final state clears busy_.
  EXPECT_EQ(found.GetResultCode(), HTTPTransfer::kRunning);
  EXPECT_TRUE(found.IsBusy());
  for (app.updateCount = 0; app.updateCount < 3; ++app.updateCount) {
    EXPECT_EQ(found.GetResultCode(), HTTPTransfer::kRunning);
    EXPECT_EQ(missing.GetResultCode(), HTTPTransfer::kRunning);
  }
  // The record of the other transfer comes first and waits for its own.
  EXPECT_EQ(found.GetResultCode(), HTTPTransfer::kRunning);
  EXPECT_EQ(missing.GetResultCode(), HTTPTransfer::kNotFound);
  // The record of missing is consumed, so the one of found is next; WaitFinished takes it without
  // the update advancing.
  found.WaitFinished();
  EXPECT_EQ(found.GetResultCode(), HTTPTransfer::kDone);
  EXPECT_EQ(found.GetContent(), "stored");
  EXPECT_FALSE(found.IsBusy());
  app.playing = false;
}

}  // namespace
}  // namespace Quib
