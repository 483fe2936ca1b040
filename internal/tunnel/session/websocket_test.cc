#include "internal/tunnel/session/websocket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "internal/encoding/base64.h"
#include "testing/certs/certs.h"
#include "testing/net/raw_client.h"

namespace orvo::tunnel::session {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

std::string Frame(uint8_t first, std::string_view payload) {
  std::string frame(1, static_cast<char>(first));
  if (payload.size() < 126) {
    frame += static_cast<char>(payload.size());
  } else if (payload.size() <= 0xffff) {
    frame += static_cast<char>(126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size());
  } else {
    frame += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>(payload.size() >> shift);
  }
  return frame + std::string(payload);
}

// A close payload of `code` and `reason`.
std::string Close(uint16_t code, std::string_view reason = "") {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)} +
         std::string(reason);
}

struct ClientFrame {
  uint8_t opcode;
  std::string payload;
  bool operator==(const ClientFrame&) const = default;
};

void PrintTo(const ClientFrame& frame, std::ostream* out) {
  *out << "opcode " << int{frame.opcode} << " ";
  constexpr size_t kShown = 64;
  if (frame.payload.size() <= kShown) {
    *out << ::testing::PrintToString(frame.payload);
  } else {
    *out << frame.payload.size() << " bytes, from "
         << ::testing::PrintToString(frame.payload.substr(0, kShown));
  }
}

const ClientFrame kOpenFrame{0x1, "{\"open\":1}"};

// The server end of one websocket, on a thread of its own: plain blocking OpenSSL over a
// loopback socket, running a script against what the client sends.
class ScriptedPeer {
 public:
  using Script = std::function<void(ScriptedPeer&)>;

  // `answer` replaces the 101 answer when set ("{accept}" stands for the key's proof).
  explicit ScriptedPeer(Script script, std::optional<std::string> answer = std::nullopt)
      : certificates_(certs::MakeTestCertificates()) {
    if (!listener_.listening()) throw std::runtime_error("cannot listen");
    thread_ = std::thread(
        [this, script = std::move(script), answer = std::move(answer)] { Serve(script, answer); });
  }
  ~ScriptedPeer() { Finish(); }
  // Waits until the script ran to its end; what it recorded is complete then.
  void Finish() {
    shutdown(listener_.fd(), SHUT_RDWR);  // a client that never connected
    if (thread_.joinable()) thread_.join();
  }

  StreamUrl url() const {
    return {"127.0.0.1", std::to_string(listener_.BoundPort()), "/v1/data?role=x"};
  }
  const std::string& ca_pem() const { return certificates_.ca_pem; }
  // Keeps the kernel from holding much of what the client sends while the script reads nothing;
  // called before the client connects.
  void ShrinkReceiveBuffer() {
    int size = 64 << 10;
    setsockopt(listener_.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  // What the peer saw: the request, then each frame the client sent.
  const std::string& request() const { return request_; }

  void Send(const std::string& bytes) {
    SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
  }
  // Sends TLS close_notify: the peer sends nothing more, and reads on.
  void EndWriting() { SSL_shutdown(ssl_); }
  // The client's next frame, unmasked; nullopt once the connection ended.
  std::optional<ClientFrame> Next() {
    std::string header = Take(2);
    if (header.size() < 2) return std::nullopt;
    uint64_t length = static_cast<unsigned char>(header[1]) & 0x7f;
    if (length >= 126) {
      std::string more = Take(length == 126 ? 2 : 8);
      length = 0;
      for (char c : more) length = length << 8 | static_cast<unsigned char>(c);
    }
    std::string mask = Take(4);
    std::string payload = Take(length);
    if (mask.size() < 4 || payload.size() < length) return std::nullopt;
    for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i & 3];
    return ClientFrame{static_cast<uint8_t>(header[0] & 0x0f), payload};
  }
  // The client's frames up to and with the first of `opcode`.
  std::vector<ClientFrame> Until(uint8_t opcode) {
    std::vector<ClientFrame> frames;
    while (std::optional<ClientFrame> frame = Next()) {
      frames.push_back(*frame);
      if (frame->opcode == opcode) break;
    }
    return frames;
  }

 private:
  void Serve(const Script& script, const std::optional<std::string>& answer) {
    int fd = accept(listener_.fd(), nullptr, nullptr);
    if (fd < 0) return;
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_server);
    context.use_certificate_chain(boost::asio::buffer(certificates_.cert_pem));
    context.use_private_key(boost::asio::buffer(certificates_.key_pem),
                            boost::asio::ssl::context::pem);
    ssl_ = SSL_new(context.native_handle());
    SSL_set_fd(ssl_, fd);
    if (SSL_accept(ssl_) == 1) {
      while (request_.find("\r\n\r\n") == std::string::npos) {
        std::string more = Take(1);
        if (more.empty()) break;
        request_ += more;
      }
      std::string text = answer.value_or(
          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: {accept}\r\n\r\n");
      if (size_t at = text.find("{accept}"); at != std::string::npos) text.replace(at, 8, Accept());
      Send(text);
      script(*this);
    }
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
    close(fd);
  }

  std::string Accept() const {
    const std::string marker = "Sec-WebSocket-Key: ";
    size_t at = request_.find(marker) + marker.size();
    std::string text = request_.substr(at, request_.find("\r\n", at) - at) +
                       "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
    return encoding::Base64Encode(std::string_view(reinterpret_cast<char*>(digest), size));
  }

  std::string Take(size_t n) {
    std::string bytes(n, '\0');
    size_t got = 0;
    while (got < n) {
      int read = SSL_read(ssl_, bytes.data() + got, static_cast<int>(n - got));
      if (read <= 0) break;
      got += static_cast<size_t>(read);
    }
    bytes.resize(got);
    return bytes;
  }

  certs::TestCertificates certificates_;
  testing_support::PortHolder listener_{AF_INET, 0};
  std::thread thread_;
  SSL* ssl_ = nullptr;
  std::string request_;
};

// One websocket dialled to a peer, run on this thread's io_context until it is done with.
struct Client {
  explicit Client(const ScriptedPeer& peer, bool trust = true, WebsocketTimeouts timeouts = {})
      : Client(peer.url(), trust ? peer.ca_pem() : "", timeouts) {}
  Client(const StreamUrl& url, const std::string& ca_pem, WebsocketTimeouts timeouts) {
    if (!ca_pem.empty()) tls.add_certificate_authority(boost::asio::buffer(ca_pem));
    ws = std::make_shared<Websocket>(io, tls,
                                     Websocket::Handlers{[this](std::string_view message) {
                                                           messages.emplace_back(message);
                                                           if (on_message) on_message(message);
                                                         },
                                                         [this](const std::string& cause) {
                                                           failure = cause;
                                                           ws->Abandon();
                                                         }},
                                     timeouts);
    ws->Dial(url, "{\"open\":1}", [this](const std::string& error) {
      dial_error = error;
      if (error.empty()) {
        if (on_open) on_open();
        ws->Read();
      }
    });
  }
  // Runs until the websocket is done with, at most 10 s; then drops the connection, so a websocket
  // still waiting never holds up the peer.
  void Run() {
    io.run_for(10s);
    ws->Abandon();
  }

  boost::asio::io_context io;
  boost::asio::ssl::context tls{boost::asio::ssl::context::tls_client};
  std::shared_ptr<Websocket> ws;
  std::function<void()> on_open;
  std::function<void(std::string_view)> on_message;
  std::optional<std::string> dial_error;
  std::vector<std::string> messages;
  std::optional<std::string> failure;
};

TEST(WebsocketTest, UpgradesAndOpensWithTheOpenFrame) {
  std::vector<ClientFrame> frames;
  ScriptedPeer peer([&](ScriptedPeer& p) { frames = p.Until(0x8); });
  Client client(peer);
  client.on_open = [&] {
    client.ws->Send(std::make_shared<const std::string>("after"));
    client.ws->Close([&] { client.io.stop(); });
  };
  client.Run();
  peer.Finish();
  EXPECT_EQ(client.dial_error, "");
  EXPECT_THAT(peer.request(), HasSubstr("GET /v1/data?role=x HTTP/1.1\r\n"));
  EXPECT_THAT(peer.request(), HasSubstr("Host: 127.0.0.1:" + peer.url().port + "\r\n"));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].opcode, 0x1);
  EXPECT_EQ(frames[0].payload, "{\"open\":1}");
  EXPECT_EQ(frames[1].opcode, 0x2);
  EXPECT_EQ(frames[1].payload, "after");
  EXPECT_EQ(frames[2].opcode, 0x8);
  EXPECT_EQ(frames[2].payload, std::string("\x03\xe8", 2));  // a normal close
}

TEST(WebsocketTest, ReassemblesFragmentsAndAnswersPingsBetweenThem) {
  std::vector<ClientFrame> frames;
  const std::string big(70000, 'b');
  ScriptedPeer peer([&](ScriptedPeer& p) {
    p.Send(Frame(0x82, "one") + Frame(0x01, "t") + Frame(0x89, "are you there") + Frame(0x00, "w") +
           Frame(0x80, "o") + Frame(0x82, big) + Frame(0x88, "\x03\xe9"));
    frames = p.Until(0x8);
  });
  Client client(peer);
  client.Run();
  peer.Finish();
  EXPECT_THAT(client.messages, ElementsAre("one", "two", big));
  EXPECT_EQ(client.failure, "websocket closed by the service (code 1001)");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].opcode, 0xA);
  EXPECT_EQ(frames[1].payload, "are you there");
  EXPECT_EQ(frames[2].opcode, 0x8);
  EXPECT_EQ(frames[2].payload, "\x03\xe9") << "the close is answered with its own code";
}

TEST(WebsocketTest, AServersCloseIsAnsweredWithACodeThatMayBeSent) {
  struct {
    std::string received;
    std::string answer;
    const char* cause;
  } cases[] = {
      {"", "", "websocket closed by the service"},
      {Close(1001, "bye"), Close(1001), "websocket closed by the service (code 1001)"},
      {Close(4000), Close(4000), "websocket closed by the service (code 4000)"},
      {Close(1005), Close(1002), "websocket read: close code 1005, which no endpoint may send"},
      {Close(1006), Close(1002), "websocket read: close code 1006, which no endpoint may send"},
      {Close(1015), Close(1002), "websocket read: close code 1015, which no endpoint may send"},
      {Close(5000), Close(1002), "websocket read: close code 5000, which no endpoint may send"},
      {"\x03", Close(1002), "websocket read: a close payload of one byte"},
      {Close(1000, "\xc0\xaf"), Close(1007), "websocket read: a close reason that is not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    std::vector<ClientFrame> frames;
    ScriptedPeer peer([&](ScriptedPeer& p) {
      p.Send(Frame(0x88, c.received) + Frame(0x82, "after the close"));
      frames = p.Until(0x8);
      p.EndWriting();  // answered: the service hangs up
      for (ClientFrame& after : p.Until(0xFF)) frames.push_back(after);
    });
    Client client(peer);
    client.Run();
    peer.Finish();
    EXPECT_EQ(client.failure, c.cause);
    EXPECT_TRUE(client.messages.empty());
    EXPECT_THAT(frames, ElementsAre(kOpenFrame, ClientFrame{0x8, c.answer}));
  }
}

// More than the kernel holds of what the client writes to a peer with a shrunk receive buffer and
// reads nothing: the client's send buffer grows to tcp_wmem's largest size at most.
size_t MoreThanTheKernelHolds() {
  std::ifstream limits("/proc/sys/net/ipv4/tcp_wmem");
  size_t least = 0, initial = 0, most = 4 << 20;
  limits >> least >> initial >> most;
  return std::max<size_t>(most, 4 << 20) + (4 << 20);
}

// The service's close comes while a long message is still being written: the answer follows the
// message, and the failure is reported once the service hung up, or at the end of the close wait
// for one that does not.
TEST(WebsocketTest, AServersCloseIsAnsweredBehindAWriteInFlight) {
  const std::string big(MoreThanTheKernelHolds(), 'w');
  struct {
    std::string received;
    std::string answer;
    const char* cause;
    bool hangs_up;
  } cases[] = {
      {Close(1001, "bye"), Close(1001), "websocket closed by the service (code 1001)", true},
      {"", "", "websocket closed by the service", true},
      {Close(5000), Close(1002), "websocket read: close code 5000, which no endpoint may send",
       true},
      {Close(1000), Close(1000), "websocket closed by the service (code 1000)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    std::vector<ClientFrame> frames;
    ScriptedPeer peer([&](ScriptedPeer& p) {
      // The open frame and the message queued with it leave in one write, whose most part then
      // waits for the kernel to take it.
      std::optional<ClientFrame> open = p.Next();
      if (!open) return;
      frames.push_back(*open);
      p.Send(Frame(0x88, c.received));
      for (ClientFrame& frame : p.Until(0x8)) frames.push_back(frame);
      if (c.hangs_up) p.EndWriting();
      for (ClientFrame& after : p.Until(0xFF)) frames.push_back(after);  // until the client drops
    });
    peer.ShrinkReceiveBuffer();
    Client client(peer);
    client.on_open = [&] { client.ws->Send(std::make_shared<const std::string>(big)); };
    client.Run();
    peer.Finish();
    EXPECT_EQ(client.failure, c.cause);
    EXPECT_THAT(frames, ElementsAre(kOpenFrame, ClientFrame{0x2, big}, ClientFrame{0x8, c.answer}));
  }
}

// The close frame goes first, then the peer has until the close wait runs out to hang up;
// nothing it sends after the refused frame is read.
TEST(WebsocketTest, FramesNoServerMaySendAreRefusedWithACloseFrame) {
  constexpr uint16_t kProtocolError = 1002, kTooBig = 1009;
  struct {
    std::string bytes;
    const char* cause;
    uint16_t code;
  } cases[] = {
      {std::string("\x82\x81", 2) + "mask" + "x", "masked frame from the server", kProtocolError},
      {Frame(0xC2, "x"), "reserved bits set", kProtocolError},
      {Frame(0x83, "x"), "unknown opcode 3", kProtocolError},
      {Frame(0x09, "x"), "fragmented or long control frame", kProtocolError},
      {Frame(0x89, std::string(126, 'p')), "fragmented or long control frame", kProtocolError},
      {std::string("\x82\x7f\x00\x00\x00\x00\x00\x20\x00\x00", 10), "message too big", kTooBig},
      {Frame(0x80, "x"), "a continuation without a message", kProtocolError},
      {Frame(0x02, "x") + Frame(0x82, "y"), "a new message inside a fragmented one",
       kProtocolError},
      {Frame(0x02, std::string(600000, 'a')) + Frame(0x80, std::string(600000, 'a')),
       "message too big", kTooBig},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    std::vector<ClientFrame> frames;
    ScriptedPeer peer([&](ScriptedPeer& p) {
      p.Send(c.bytes + Frame(0x82, "unread") + Frame(0x89, "unanswered"));
      frames = p.Until(0x8);
      p.EndWriting();
      for (ClientFrame& after : p.Until(0xFF)) frames.push_back(after);  // until the hang-up
    });
    Client client(peer);
    client.Run();
    peer.Finish();
    EXPECT_EQ(client.failure, std::string("websocket read: ") + c.cause);
    EXPECT_TRUE(client.messages.empty());
    EXPECT_THAT(frames, ElementsAre(kOpenFrame, ClientFrame{0x8, Close(c.code)}));
  }
}

TEST(WebsocketTest, ARefusingWebsocketWaitsNoLongerThanTheCloseWaitForTheHangUp) {
  std::vector<ClientFrame> frames;
  ScriptedPeer peer([&](ScriptedPeer& p) {
    p.Send(Frame(0x83, "x"));
    frames = p.Until(0xFF);  // never hangs up itself
  });
  Client client(peer, true, {.dial = 1s});
  client.Run();
  peer.Finish();
  EXPECT_EQ(client.failure, "websocket read: unknown opcode 3");
  EXPECT_THAT(frames, ElementsAre(kOpenFrame, ClientFrame{0x8, Close(1002)}));
}

// Abandon or Close while the close after a refused frame, or the answer to the service's close,
// waits for the peer: no failure is reported after that, and no second close frame is sent.
TEST(WebsocketTest, AbandonAndCloseEndTheWaitAfterAFailure) {
  struct {
    const char* name;
    std::string frame;
    std::string close;  // the payload of the websocket's close frame
  } failures[] = {
      {"a refused frame", Frame(0xC2, "x"), Close(1002)},
      {"the service's close", Frame(0x88, Close(1001)), Close(1001)},
  };
  for (const auto& failure : failures) {
    for (bool abandon : {true, false}) {
      SCOPED_TRACE(std::string(abandon ? "Abandon after " : "Close after ") + failure.name);
      std::vector<ClientFrame> frames;
      ScriptedPeer peer([&](ScriptedPeer& p) {
        // One record: the failure comes in the same turn as the message.
        p.Send(Frame(0x82, "one") + failure.frame);
        frames = p.Until(0x8);
        if (!abandon) p.EndWriting();
        for (ClientFrame& after : p.Until(0xFF)) frames.push_back(after);
      });
      Client client(peer);
      int closed = 0;
      client.on_message = [&](std::string_view) {
        // Runs once the frames read with the message are handled, the failing one included.
        boost::asio::post(client.io, [&] {
          if (abandon) return client.ws->Abandon();
          client.ws->Close([&] { ++closed; });
        });
      };
      client.Run();
      peer.Finish();
      EXPECT_EQ(client.failure, std::nullopt);
      EXPECT_THAT(client.messages, ElementsAre("one"));
      EXPECT_EQ(closed, abandon ? 0 : 1);
      EXPECT_THAT(frames, ElementsAre(kOpenFrame, ClientFrame{0x8, failure.close}));
    }
  }
}

TEST(WebsocketTest, RefusedUpgradesFailTheDial) {
  struct {
    const char* answer;
    const char* error;
  } cases[] = {
      {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
       "websocket upgrade: declined with HTTP status 403"},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Accept: c29tZXRoaW5nIGVsc2U=\r\n\r\n",
       "websocket upgrade: the answer's Sec-WebSocket-Accept does not match the key"},
      {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: {accept}\r\n\r\n",
       "websocket upgrade: the answer does not upgrade to a websocket"},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer([](ScriptedPeer&) {}, std::string(c.answer));
    Client client(peer);
    client.Run();
    EXPECT_EQ(client.dial_error, c.error);
  }
}

TEST(WebsocketTest, AnUntrustedCertificateFailsTheHandshake) {
  ScriptedPeer peer([](ScriptedPeer&) {});
  Client client(peer, /*trust=*/false);
  client.Run();
  EXPECT_EQ(client.dial_error, "tls handshake: unable to get local issuer certificate");
}

TEST(WebsocketTest, CloseWaitsForThePeersAnswerAndDropsLaterMessages) {
  std::vector<ClientFrame> frames;
  ScriptedPeer peer([&](ScriptedPeer& p) {
    frames = p.Until(0x8);
    p.Send(Frame(0x82, "late") + Frame(0x88, "\x03\xe8"));
  });
  Client client(peer);
  bool closed = false;
  client.on_open = [&] {
    for (int i = 0; i < 100; ++i) client.ws->Send(std::make_shared<const std::string>(1000, 'm'));
    client.ws->Close([&] {
      closed = true;
      client.io.stop();
    });
    client.ws->Send(std::make_shared<const std::string>("after the close"));
  };
  client.Run();
  peer.Finish();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(client.messages.empty()) << "no handler runs once closing";
  ASSERT_EQ(frames.size(), 102u);
  EXPECT_EQ(frames[100].payload, std::string(1000, 'm'));
  EXPECT_EQ(frames[101].opcode, 0x8);
}

TEST(WebsocketTest, ASilentPeerIsPingedAndThenGivenUp) {
  std::vector<ClientFrame> frames;
  ScriptedPeer peer([&](ScriptedPeer& p) { frames = p.Until(0xFF); });
  Client client(peer, true, {.idle = 50ms});
  client.Run();
  peer.Finish();
  EXPECT_EQ(client.failure, "websocket read: the service stopped answering");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].opcode, 0x9);
}

TEST(WebsocketTest, APeerThatAnswersPingsStaysOpen) {
  int pings = 0;
  ScriptedPeer peer([&](ScriptedPeer& p) {
    while (std::optional<ClientFrame> frame = p.Next()) {
      if (frame->opcode == 0x8) break;  // the answer to the close: the service hangs up
      if (frame->opcode != 0x9) continue;
      p.Send(++pings < 3 ? Frame(0x8A, frame->payload) : Frame(0x88, "\x03\xe8"));
    }
  });
  Client client(peer, true, {.idle = 50ms});
  client.Run();
  peer.Finish();
  EXPECT_EQ(pings, 3);
  EXPECT_EQ(client.failure, "websocket closed by the service (code 1000)");
}

TEST(WebsocketTest, ADialThatHangsTimesOut) {
  // A listener that never accepts: the connection is made, the handshake never answered.
  testing_support::PortHolder listener(AF_INET, 0);
  ASSERT_TRUE(listener.listening());
  Client client({"127.0.0.1", std::to_string(listener.BoundPort()), "/"}, "", {.dial = 100ms});
  client.Run();
  EXPECT_EQ(client.dial_error, "tls handshake: timed out");
}

}  // namespace
}  // namespace orvo::tunnel::session
