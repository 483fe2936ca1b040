/*
 * Tests the engine client against a fake engine served over a Unix socket, plain TCP and TLS, each
 * ClientTest running once per transport. The fake engine records every request and answers through
 * a per-test handler, either with a whole reply or with raw writes that test chunking, hijacked
 * attaches and early closes. The ClientConnect tests dial absent, refusing, full and
 * signal-interrupted endpoints and check the error texts and that dial limits hold. The ClientTls
 * tests cover certificate checks, host-name checks, a silent handshake and unreadable files.
 */
#include "internal/docker/engine/client.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "internal/docker/engine/engine_client.h"
#include "internal/docker/engine/socket.h"
#include "internal/unique_fd.h"
#include "testing/fakeengine/fake_engine.h"
#include "testing/net/raw_client.h"

namespace orvo::docker::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::EnginePeer;
using testing_support::EngineRequest;
using testing_support::FakeEngine;

using Transport = FakeEngine::Transport;

// Returns when Read gives 0; the 7-byte buffer makes reads end in the middle of chunks and
// messages.
std::string ReadAll(Connection& connection) {
  std::string all;
  char piece[7];  // small, so reads end inside chunks and messages
  while (size_t n = connection.Read(piece, sizeof piece)) all.append(piece, n);
  return all;
}

std::string Repeated(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

// The whole exchange with one answer, for the calls with plain answers.
struct Answering {
  int status;
  std::string body;
  // The engine's JSON type is the default; cases set text/plain or text/html to test how plain
  // answers are shown.
  std::string type = "application/json";
};

class ClientTest : public ::testing::TestWithParam<Transport> {
 protected:
  // A fake engine with `handler` and a client of it.
  void Serve(FakeEngine::Handler handler) {
    // Each call replaces both engine and client, so one test may Serve or Answer several times in
    // a row.
    engine_ = std::make_unique<FakeEngine>(GetParam(), std::move(handler));
    client_ = NewClient(engine_->endpoint());
  }
  void Answer(Answering answer) {
    Serve([answer](const EngineRequest&, EnginePeer& peer) {
      peer.Reply(answer.status, answer.body, answer.type);
    });
  }
  EngineRequest OnlyRequest() {
    auto requests = engine_->requests();
    // A test that sees no request still gets an empty EngineRequest to compare against, after the
    // failure is recorded.
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? EngineRequest{} : requests.front();
  }

  std::unique_ptr<FakeEngine> engine_;
  std::unique_ptr<Client> client_;
};

INSTANTIATE_TEST_SUITE_P(Transports, ClientTest,
                         ::testing::Values(Transport::kUnix, Transport::kTcp, Transport::kTls),
                         [](const auto& info) {
                           // Parameter names for the test output; the trailing return only
                           // satisfies the compiler.
                           switch (info.param) {
                             case Transport::kUnix:
                               return "Unix";
                             case Transport::kTcp:
                               return "Tcp";
                             case Transport::kTls:
                               return "Tls";
                           }
                           return "";
                         });

TEST_P(ClientTest, ImageExistsAsksForTheImageWithTheHostHeader) {
  Answer({200, R"({"Id": "sha256:00"})"});
  // A reference with a registry port and a path must reach the request path unescaped.
  EXPECT_TRUE(client_->ImageExists("127.0.0.1:5000/tools/redis:7.4.1"));
  EngineRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, "/images/127.0.0.1:5000/tools/redis:7.4.1/json");
  // The Host header must be the one HostHeader derives from the same endpoint, on every transport.
  EXPECT_EQ(request.headers["host"], HostHeader(engine_->endpoint()));
}

TEST_P(ClientTest, ImageExistsIsFalseOn404AndFailsOnOtherErrors) {
  Answer({404, R"({"message": "No such image: redis:7"})"});
  EXPECT_FALSE(client_->ImageExists("redis:7"));
  Answer({500, R"({"message": "engine trouble"})"});
  // Any status other than 200 or 404 must throw, here carrying the engine's JSON message.
  try {
    client_->ImageExists("redis:7");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "engine trouble");
  }
}

TEST_P(ClientTest, FailedCallsCarryTheEnginesMessageOrTheStatus) {
  struct Case {
    Answering answer;
    std::string text;
    bool not_found;
    bool conflict = false;
  };
  // The expectations: a JSON string "message" becomes the text; otherwise "status N", followed by
  // the trimmed body for a text/plain answer of any letter case. Control characters make the text
  // quoted and escaped. 404 always gives NotFoundError and 409 gives ConflictError. The euro sign
  // takes 3 bytes in UTF-8: 66 of them make 198 bytes under the 200-byte bound, and a 67th would
  // make 201, so the text stops at 66 and an ellipsis follows.
  for (const Case& c : {
           Case{{404, R"({"message": "No such container: c1"})"}, "No such container: c1", true},
           Case{{404, ""}, "status 404", true},
           Case{{409, R"({"message": "container c1 is not running"})"},
                "container c1 is not running",
                false,
                true},
           Case{{500, "<html>oops</html>"}, "status 500", false},
           Case{{500, R"({"message": 5})"}, "status 500", false},
           Case{{400, R"({"error": "x"})"}, "status 400", false},
           // A proxy's (or another server's) own words, bounded and escaped.
           Case{{400, "Client sent an HTTP request to an HTTPS server.\n", "text/plain"},
                "status 400: Client sent an HTTP request to an HTTPS server.",
                false},
           Case{{502, " upstream gone ", "Text/Plain; charset=utf-8"},
                "status 502: upstream gone",
                false},
           Case{{404, "no such thing", "text/plain"}, "status 404: no such thing", true},
           Case{{502, "\r\n", "text/plain"}, "status 502", false},
           Case{{502, "<html>bad gateway</html>", "text/html"}, "status 502", false},
           Case{{400, "bad\x1b[31m red\r\nforged line", "text/plain"},
                R"(status 400: "bad\x1b[31m red\r\nforged line")",
                false},
           // Cut at 200 bytes, short of the last whole character.
           Case{{500, Repeated("\u20ac", 100), "text/plain"},
                "status 500: " + Repeated("\u20ac", 66) + "\u2026",
                false},
       }) {
    // A fresh engine for each case, so OnlyRequest is not needed and earlier requests do not pile
    // up.
    Answer(c.answer);
    try {
      client_->ContainerKill("c1", "KILL");
      ADD_FAILURE() << c.text << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.text);
      // The dynamic type is checked too, since callers catch NotFoundError and ConflictError apart
      // from Error.
      EXPECT_EQ(dynamic_cast<const NotFoundError*>(&e) != nullptr, c.not_found) << c.text;
      EXPECT_EQ(dynamic_cast<const ConflictError*>(&e) != nullptr, c.conflict) << c.text;
    }
  }
}

TEST_P(ClientTest, SmallCallsSendTheirPathAndQuery) {
  struct Case {
    std::function<void(Client&)> call;
    Answering answer;
    std::string method, path;
    std::map<std::string, std::string> query;
  };
  // Start accepts 204 and 304, resize 200, kill 204; each must send its arguments in the query and
  // nothing in the path.
  for (const Case& c : {
           Case{[](Client& client) { client.ContainerStart("c1"); },
                {204, ""},
                "POST",
                "/containers/c1/start",
                {}},
           Case{[](Client& client) { client.ContainerStart("c1"); },
                {304, ""},
                "POST",
                "/containers/c1/start",
                {}},
           Case{[](Client& client) { client.ContainerResize("c1", 40, 120); },
                {200, ""},
                "POST",
                "/containers/c1/resize",
                {{"h", "40"}, {"w", "120"}}},
           Case{[](Client& client) { client.ContainerKill("c1", "SIGKILL"); },
                {204, ""},
                "POST",
                "/containers/c1/kill",
                {{"signal", "SIGKILL"}}},
       }) {
    Answer(c.answer);
    c.call(*client_);
    EngineRequest request = OnlyRequest();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, c.path);
    // The query is compared as a parsed map, so the order of its parameters does not matter.
    EXPECT_EQ(request.query, c.query) << c.path;
  }
}

TEST_P(ClientTest, ContainerCreateSendsTheConfigAndReturnsTheId) {
  Answer({201, R"({"Id": "4f00d", "Warnings": []})"});
  ContainerConfig config;
  // A space, a slash and an ampersand in the name must be escaped as "+", "%2F" and "%26", as the
  // target check below shows.
  config.name = "orvo mysql/1&x";
  config.image = "mysql:8.0";
  config.entrypoint = std::vector<std::string>{"mysql"};
  config.cmd = std::vector<std::string>{"--defaults-extra-file=/tmp/c.cnf", "-h", "host"};
  config.env = {"A=1", "B=two words"};
  config.tty = true;
  config.open_stdin = true;
  config.console_size = ConsoleSize{40, 120};
  config.port_bindings = {{"127.0.0.1", "18080", "8080/tcp"}};
  config.extra_hosts = {"host.docker.internal:host-gateway"};
  config.auto_remove = true;
  EXPECT_EQ(client_->ContainerCreate(config), "4f00d");

  EngineRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/containers/create");
  EXPECT_EQ(request.target, "/containers/create?name=orvo+mysql%2F1%26x");
  EXPECT_EQ(request.headers["content-type"], "application/json");
  auto body = nlohmann::json::parse(request.body);
  // StdinOnce and AttachStdin follow open_stdin, ExposedPorts is derived from the port bindings,
  // and ConsoleSize is sent as [height, width].
  EXPECT_EQ(body, nlohmann::json::parse(R"({
    "Image": "mysql:8.0",
    "Entrypoint": ["mysql"],
    "Cmd": ["--defaults-extra-file=/tmp/c.cnf", "-h", "host"],
    "Env": ["A=1", "B=two words"],
    "Tty": true, "OpenStdin": true, "StdinOnce": true,
    "AttachStdin": true, "AttachStdout": true, "AttachStderr": true,
    "ExposedPorts": {"8080/tcp": {}},
    "HostConfig": {
      "AutoRemove": true,
      "ExtraHosts": ["host.docker.internal:host-gateway"],
      "PortBindings": {"8080/tcp": [{"HostIp": "127.0.0.1", "HostPort": "18080"}]},
      "ConsoleSize": [40, 120]
    }
  })"))
      << request.body;
}

TEST_P(ClientTest, ContainerCreateLeavesUnsetFieldsToTheImage) {
  Answer({201, R"({"Id": "abc"})"});
  ContainerConfig config;
  config.image = "redis:7";
  EXPECT_EQ(client_->ContainerCreate(config), "abc");
  EngineRequest request = OnlyRequest();
  EXPECT_EQ(request.target, "/containers/create");
  auto body = nlohmann::json::parse(request.body);
  EXPECT_FALSE(body.contains("Entrypoint"));
  EXPECT_FALSE(body.contains("Cmd"));
  // Fields left unset must be absent from the body, so the engine applies the image's own values.
  EXPECT_FALSE(body["HostConfig"].contains("ConsoleSize"));
  EXPECT_EQ(body["OpenStdin"], false);
  EXPECT_EQ(body["AttachStdout"], true);

  // A 201 answer without an Id must still fail.
  Answer({201, R"({"Warnings": []})"});
  EXPECT_THROW(client_->ContainerCreate(config), Error);
}

TEST_P(ClientTest, CopyToContainerPutsTheArchive) {
  Answer({200, ""});
  std::string tar = SingleFileTar("client.cnf", "[client]\n", 0600);
  client_->CopyToContainer("c1", "/tmp/my dir", tar);
  EngineRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "PUT");
  // The path travels in the query, so its slashes and space are escaped as well.
  EXPECT_EQ(request.target, "/containers/c1/archive?path=%2Ftmp%2Fmy+dir");
  EXPECT_EQ(request.headers["content-type"], "application/x-tar");
  EXPECT_EQ(request.body, tar);
}

TEST_P(ClientTest, ImagePullStreamsTheDechunkedProgress) {
  // The chunk size "16" arrives split across two writes: 0x16 is 22 bytes, the 20-byte message
  // plus its CRLF, and the CR and LF that end the chunk then come one per write. "1a" is 26 bytes,
  // which is 24 plus CRLF. The 0-size chunk ends the body.
  const std::vector<std::string> pieces = {
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
      "1",
      "6\r\n{\"status\":\"Pull",
      "ing\"}\r\n",
      "\r",
      "\n1a\r\n{\"status\":\"Downloading\"}\r\n\r\n",
      "0\r\n",
      "\r\n"};
  // The pieces are the server's own: it may still be sending the last one when the client is
  // done and the test body ends.
  Serve([pieces](const EngineRequest&, EnginePeer& peer) {
    for (const std::string& piece : pieces) {
      // Each piece is a separate write, so the client can be left holding any part of the chunk
      // framing.
      peer.Write(piece);
      // Apart, so the client meets the chunk framing cut anywhere.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  auto stream = client_->ImagePull("127.0.0.1:5000/tools/redis:7.4.1");
  // The CRLF inside each chunk is data and stays; only the framing is removed.
  EXPECT_EQ(ReadAll(*stream), "{\"status\":\"Pulling\"}\r\n{\"status\":\"Downloading\"}\r\n");
  // After the end of the stream, Read keeps returning 0, even for an empty buffer.
  EXPECT_EQ(stream->Read(nullptr, 0), 0u);
  EngineRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/images/create");
  EXPECT_EQ(request.target, "/images/create?fromImage=127.0.0.1%3A5000%2Ftools%2Fredis&tag=7.4.1");
  // The pull stream is read-only, so a write must throw.
  EXPECT_THROW(stream->Write("x", 1), Error);
}

TEST_P(ClientTest, ImagePullFailsWithTheEnginesMessage) {
  Answer({404, R"({"message": "pull access denied for nothere"})"});
  EXPECT_THROW(
      {
        try {
          client_->ImagePull("nothere");
        } catch (const NotFoundError& e) {
          EXPECT_STREQ(e.what(), "pull access denied for nothere");
          throw;
        }
      },
      NotFoundError);
  // With no tag in the reference, the pull asks for tag "latest".
  EXPECT_EQ(OnlyRequest().query,
            (std::map<std::string, std::string>{{"fromImage", "nothere"}, {"tag", "latest"}}));
}

// Path traversal and an extra query in a reference or id must be refused before anything is sent.
TEST_P(ClientTest, RefusesReferencesAndIdsThatWouldChangeTheRequest) {
  Answer({200, "{}"});
  EXPECT_THROW(client_->ImageExists("redis/../../containers/x"), Error);
  EXPECT_THROW(client_->ImagePull("redis?x=1"), Error);
  EXPECT_THROW(client_->ContainerStart("c1/../../images"), Error);
  EXPECT_THROW(client_->ContainerKill("c1?signal=TERM", "KILL"), Error);
  EXPECT_TRUE(engine_->requests().empty());
}

// The engine's answer to an attach: 101 or, from older engines, 200.
std::string AttachHead(int status) {
  // The head of an attach answer; it switches the connection to the raw stream.
  return "HTTP/1.1 " + std::to_string(status) +
         " UPGRADED\r\nContent-Type: application/vnd.docker.raw-stream\r\nConnection: "
         "Upgrade\r\nUpgrade: tcp\r\n\r\n";
}

TEST_P(ClientTest, AttachIsRawBothWaysWithAHalfCloseAndEarlyBytes) {
  // Both the 101 answer and the older 200 answer must give the same raw connection.
  for (int status : {101, 200}) {
    Serve([status](const EngineRequest&, EnginePeer& peer) {
      // The first output in the same write as the head.
      peer.Write(AttachHead(status) + "early output\n");
      std::string input = peer.ReadToEnd();  // ends at the client's half-close
      // The engine echoes the byte count, so "got 10" proves both writes (6 and 4 bytes) arrived
      // whole before the half-close.
      peer.Write("got " + std::to_string(input.size()) + ": " + input);
    });
    auto connection = client_->ContainerAttach("c1", true);
    EngineRequest request = OnlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/containers/c1/attach");
    EXPECT_EQ(request.query,
              (std::map<std::string, std::string>{
                  {"stream", "1"}, {"stdin", "1"}, {"stdout", "1"}, {"stderr", "1"}}));
    EXPECT_EQ(request.headers["connection"], "Upgrade");
    EXPECT_EQ(request.headers["upgrade"], "tcp");

    connection->Write("typed\n", 6);
    connection->Write("more", 4);
    connection->CloseWrite();
    // Bytes that came in the same write as the head must not be lost while the head is parsed.
    EXPECT_EQ(ReadAll(*connection), "early output\ngot 10: typed\nmore") << status;
    connection->Close();
    // Closing a second time must be harmless.
    connection->Close();
  }
}

TEST_P(ClientTest, AttachReadsAndWritesAtOnceOnTwoThreads) {
  Serve([](const EngineRequest&, EnginePeer& peer) {
    peer.Write(AttachHead(101));
    char piece[8192];
    while (size_t n = peer.ReadSome(piece, sizeof piece)) peer.Write(std::string_view(piece, n));
  });
  auto connection = client_->ContainerAttach("c1", true);
  std::string sent;
  // 200 blocks of 16384 bytes, 3,276,800 bytes in all, far more than the socket buffers hold, so
  // reads and writes must overlap.
  for (int i = 0; i < 200; ++i) sent += std::string(16384, static_cast<char>('a' + i % 26));
  // The echo comes back while the writer is still writing: neither side may wait on the other.
  auto writing = std::async(std::launch::async, [&] {
    for (size_t at = 0; at < sent.size(); at += 16384) connection->Write(sent.data() + at, 16384);
    connection->CloseWrite();
  });
  std::string echoed;
  char piece[65536];
  while (size_t n = connection->Read(piece, sizeof piece)) echoed.append(piece, n);
  // Rethrows any error from the writer thread before the comparison.
  writing.get();
  EXPECT_EQ(echoed.size(), sent.size());
  // Compared with == so that a mismatch does not print megabytes.
  EXPECT_TRUE(echoed == sent);
}

TEST_P(ClientTest, AttachWithoutInputAsksForNone) {
  Serve([](const EngineRequest&, EnginePeer& peer) { peer.Write(AttachHead(101) + "out"); });
  auto connection = client_->ContainerAttach("c1", false);
  EXPECT_EQ(ReadAll(*connection), "out");
  // Without input, the attach must ask for stdin=0.
  EXPECT_EQ(OnlyRequest().query["stdin"], "0");
}

TEST_P(ClientTest, AttachRefusedCarriesTheMessage) {
  // A refused attach must throw with the engine's message, not return a connection.
  Answer({409, R"({"message": "container is stopped"})"});
  EXPECT_THROW(
      {
        try {
          client_->ContainerAttach("c1", true);
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "container is stopped");
          throw;
        }
      },
      Error);
}

// Close from one thread must end a Read blocked on another, for both the pull stream and the
// hijacked attach.
TEST_P(ClientTest, CloseWakesABlockedRead) {
  std::promise<void> client_done;
  auto done = client_done.get_future().share();
  Serve([done](const EngineRequest& request, EnginePeer& peer) {
    if (request.path == "/images/create") {
      peer.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n");
    } else {
      peer.Write(AttachHead(101));
    }
    done.wait();  // silent until the client has closed
  });
  std::vector<std::unique_ptr<Connection>> connections;
  connections.push_back(client_->ImagePull("redis:7"));
  connections.push_back(client_->ContainerAttach("c1", true));
  char first[5];
  // The first chunk's 5 bytes, "first", arrive; the next read then blocks on a silent engine.
  EXPECT_EQ(connections[0]->Read(first, sizeof first), 5u);
  for (auto& connection : connections) {
    auto reading = std::async(std::launch::async, [&] {
      char byte;
      connection->Read(&byte, 1);
    });
    // 50 ms lets the reader block before Close comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connection->Close();
    EXPECT_THROW(reading.get(), Error);
    char byte;
    // After Close, every read or write throws.
    EXPECT_THROW(connection->Read(&byte, 1), Error);
    EXPECT_THROW(connection->Write("x", 1), Error);
  }
  // Lets the engine handlers finish, so the fake engine can shut down.
  client_done.set_value();
}

// A second call made while an attach is open must get a connection of its own and finish.
TEST_P(ClientTest, CallsRunWhileAnAttachIsOpen) {
  std::promise<void> resized;
  auto resized_future = resized.get_future().share();
  Serve([resized_future](const EngineRequest& request, EnginePeer& peer) {
    if (request.path.ends_with("/attach")) {
      peer.Write(AttachHead(101));
      resized_future.wait();
      peer.Write("after resize");
    } else {
      peer.Reply(200, "");
    }
  });
  auto connection = client_->ContainerAttach("c1", true);
  client_->ContainerResize("c1", 10, 20);
  resized.set_value();
  // Output sent after the resize shows the attach stayed open throughout that call.
  EXPECT_EQ(ReadAll(*connection), "after resize");
  EXPECT_EQ(engine_->requests().size(), 2u);
}

// The chunk announces 0x10, 16 bytes, but only 9 ("only half") come before the engine closes; the
// read must fail and not return a short body.
TEST_P(ClientTest, AnEngineGoneMidStreamFailsTheReadOrWrite) {
  Serve([](const EngineRequest& request, EnginePeer& peer) {
    if (request.path == "/images/create") {
      peer.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nonly half");
    } else {
      peer.Write(AttachHead(101));
    }
  });
  auto pull = client_->ImagePull("redis:7");
  EXPECT_THROW(ReadAll(*pull), Error);
  // Writes into a closed connection fail; they do not end the process with SIGPIPE.
  auto attach = client_->ContainerAttach("c1", true);
  // An attach that the engine closes reads as a clean end of stream.
  EXPECT_EQ(ReadAll(*attach), "");
  const std::string block(1 << 16, 'x');
  // 1000 writes of 64 KiB, far beyond what socket buffers can take, so some write must reach the
  // closed connection and throw.
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i) attach->Write(block.data(), block.size());
      },
      Error);
}

// A TLS engine asked without TLS answers plain text with no type; it must still show that text
// after the status.
TEST(ClientConnect, ShowsWhatATlsEngineAskedWithoutTlsAnswers) {
  // As such an engine answers: HTTP/1.0, no type, the body up to the close.
  FakeEngine engine(Transport::kTcp, [](const EngineRequest&, EnginePeer& peer) {
    peer.Write("HTTP/1.0 400 Bad Request\r\n\r\nClient sent an HTTP request to an HTTPS server.\n");
  });
  try {
    NewClient(engine.endpoint())->ImageExists("redis:7.4.1");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "status 400: Client sent an HTTP request to an HTTPS server.");
  }
}

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
 public:
  // Bound to an ephemeral loopback port and never listening, so a connect is refused at once.
  RefusingPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "bind: " << std::strerror(errno);
    }
    // getsockname gives the port the system chose for port 0.
    port_ = ntohs(address.sin_port);
  }
  int port() const { return port_; }

 private:
  // Initialised before the constructor body runs, so bind has a socket.
  UniqueFd fd_{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  int port_ = 0;
};

TEST(ClientConnect, NamesTheEngineWhenItIsNotThere) {
  struct Case {
    std::string docker_host, error;
  };
  const RefusingPort closed;
  const std::string tcp = "tcp://127.0.0.1:" + std::to_string(closed.port());
  for (const Case& c : {
           Case{"unix:///nonexistent/orvo-engine.sock",
                "connect to the Docker engine at unix:///nonexistent/orvo-engine.sock: connect: "
                "No such file or directory"},
           Case{tcp, "connect to the Docker engine at " + tcp + ": connect: Connection refused"},
       }) {
    // false: the DOCKER_HOST is read without TLS.
    auto client = NewClient(ParseDockerHost(c.docker_host, false));
    try {
      client->ImageExists("redis");
      ADD_FAILURE() << c.docker_host << ": no error";
    } catch (const Error& e) {
      // The error names the DOCKER_HOST as given, then the failed step and the system's text.
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

// A zone in an IPv6 address must reach the resolver; interface 1 is used for a valid one.
TEST(ClientConnect, AZonedAddressReachesTheResolverWithItsZone) {
  UniqueFd listener(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  socklen_t length = sizeof address;
  if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener.get(), 4) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Hosts without IPv6 loopback cannot run this test.
    GTEST_SKIP() << "no IPv6 loopback here: " << std::strerror(errno);
  }
  // Interface 1 is the loopback interface.
  const std::string zoned = "tcp://[::1%1]:" + std::to_string(ntohs(address.sin6_port));
  // A zoned loopback address must connect.
  EXPECT_NE(Socket::Dial(ParseDockerHost(zoned, false), nullptr, std::chrono::seconds(5)), nullptr);
  // A name the zone may hold only for a link-local address, and no such interface.
  const std::string unknown = "tcp://[fe80::1%orvo-no-such0]:2375";
  try {
    Socket::Dial(ParseDockerHost(unknown, false), nullptr, std::chrono::seconds(5));
    ADD_FAILURE() << unknown << ": no error";
  } catch (const Error& e) {
    // An unknown interface name must fail at the resolve step, not at connect.
    EXPECT_THAT(e.what(), ::testing::StartsWith("connect to the Docker engine at " + unknown +
                                                ": resolve: "));
  }
}

// A listener that accepts nobody, its queue filled by connections made before: a connect to it
// waits for room that never comes.
class FullListener {
 public:
  // Backlog 0 on a listener that never accepts; connections fill its queue until the next one has
  // no room.
  explicit FullListener(Transport transport) {
    if (transport == Transport::kUnix) {
      endpoint_.unix_path = (dir_ / "engine.sock").string();
      auto& address = reinterpret_cast<sockaddr_un&>(address_);
      address.sun_family = AF_UNIX;
      // Copies at most size - 1 bytes into the zeroed path, so it stays NUL-terminated.
      endpoint_.unix_path.copy(address.sun_path, sizeof address.sun_path - 1);
    } else {
      auto& address = reinterpret_cast<sockaddr_in&>(address_);
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    listener_ = UniqueFd(socket(address_.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Unix and IPv4 addresses differ in length, and bind needs the one that matches.
    socklen_t length = transport == Transport::kUnix ? sizeof(sockaddr_un) : sizeof(sockaddr_in);
    if (bind(listener_.get(), Address(), length) != 0 || listen(listener_.get(), 0) != 0 ||
        getsockname(listener_.get(), Address(), &length) != 0) {
      ADD_FAILURE() << "listen: " << std::strerror(errno);
      return;
    }
    if (transport != Transport::kUnix) {
      endpoint_.host = "127.0.0.1";
      endpoint_.port = std::to_string(ntohs(reinterpret_cast<sockaddr_in&>(address_).sin_port));
    }
    // Connections until one finds no room: a Unix connect says so at once, a TCP one stays
    // unanswered, as the listener drops its handshake.
    for (int i = 0; i < 8; ++i) {
      UniqueFd fd(socket(address_.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      const int result = connect(fd.get(), Address(), length);
      // A Unix connect to a full queue fails at once with EAGAIN: the queue is full.
      if (result != 0 && errno == EAGAIN) return;
      pollfd done{fd.get(), POLLOUT, 0};
      // A TCP connect counts as made only if it completes within 200 ms; otherwise the listener
      // dropped its handshake.
      const bool connected = result == 0 || (errno == EINPROGRESS && poll(&done, 1, 200) == 1);
      queued_.push_back(std::move(fd));
      // The unfinished socket is kept open in queued_, so its slot stays taken.
      if (!connected) return;
    }
    // Eight attempts is more than the queue takes; reaching this line means it never filled.
    ADD_FAILURE() << "the listener's queue never filled";
  }
  const Endpoint& endpoint() const { return endpoint_; }

 private:
  sockaddr* Address() { return reinterpret_cast<sockaddr*>(&address_); }

  testing_support::ScratchDir dir_;
  Endpoint endpoint_;
  sockaddr_storage address_{};
  UniqueFd listener_;
  std::vector<UniqueFd> queued_;
};

// The text a dial that ran past its limit must give.
std::string TimedOut(const Endpoint& endpoint) {
  return "connect to the Docker engine at " + Describe(endpoint) +
         ": connect: Connection timed out";
}

TEST(ClientConnect, GivesUpOnAListenerThatNeverAccepts) {
  for (Transport transport : {Transport::kUnix, Transport::kTcp}) {
    FullListener full(transport);
    try {
      // 200 ms limit: the client must give up quickly on both transports.
      NewClient(full.endpoint(), std::chrono::milliseconds(200))->ImageExists("redis");
      ADD_FAILURE() << Describe(full.endpoint()) << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), TimedOut(full.endpoint()));
    }
  }
}

// A name's addresses share one dial limit. With 4 s and two addresses, a dead first one gets 2 s
// and the live second connects, so 2 to 3 s pass. Two dead ones take 2 s and then the remaining 2
// s, so the dial fails at 4 s. A refusal costs nothing and leaves the whole share to the next.
TEST(ClientConnect, TheAddressesOfANameShareOutOneLimit) {
  enum class Peer { kDead, kLive, kRefused };
  struct Case {
    std::vector<Peer> peers;  // the addresses a name resolves to, in order
    bool connects;
    std::chrono::milliseconds not_before, before;
  };
  using std::chrono::milliseconds;
  constexpr auto kLimit = std::chrono::seconds(4);
  // A dead first address of two takes half the limit, the last one all that is left, and one
  // that refuses at once leaves its share to the next.
  for (const Case& c : {
           Case{{Peer::kDead, Peer::kLive}, true, milliseconds(2000), milliseconds(3000)},
           Case{{Peer::kDead, Peer::kDead}, false, milliseconds(4000), milliseconds(5000)},
           Case{{Peer::kRefused, Peer::kLive}, true, milliseconds(0), milliseconds(1000)},
       }) {
    std::vector<std::unique_ptr<FullListener>> dead;
    std::vector<std::unique_ptr<testing_support::PortHolder>> live;
    std::vector<std::unique_ptr<RefusingPort>> refusing;
    // Sized up front so the pointers that ai_addr and ai_next hold stay valid.
    std::vector<sockaddr_in> addresses(c.peers.size());
    std::vector<addrinfo> list(c.peers.size());
    for (size_t i = 0; i < c.peers.size(); ++i) {
      int port = 0;
      switch (c.peers[i]) {
        case Peer::kDead:
          dead.push_back(std::make_unique<FullListener>(Transport::kTcp));
          port = std::stoi(dead.back()->endpoint().port);
          break;
        case Peer::kLive:
          live.push_back(std::make_unique<testing_support::PortHolder>(AF_INET, 0));
          ASSERT_TRUE(live.back()->listening());
          port = live.back()->BoundPort();
          break;
        case Peer::kRefused:
          refusing.push_back(std::make_unique<RefusingPort>());
          port = refusing.back()->port();
          break;
      }
      addresses[i].sin_family = AF_INET;
      addresses[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addresses[i].sin_port = htons(static_cast<uint16_t>(port));
      list[i].ai_family = AF_INET;
      list[i].ai_socktype = SOCK_STREAM;
      list[i].ai_addr = reinterpret_cast<sockaddr*>(&addresses[i]);
      list[i].ai_addrlen = sizeof addresses[i];
      // Links the entries in order, as a resolver's list would be.
      if (i > 0) list[i - 1].ai_next = &list[i];
    }
    const auto start = std::chrono::steady_clock::now();
    try {
      ConnectToFirst(list.data(), kLimit);
      EXPECT_TRUE(c.connects) << "connected";
    } catch (const Error& e) {
      EXPECT_FALSE(c.connects) << e.what();
      // When every address fails, only the timeout is reported.
      EXPECT_STREQ(e.what(), "connect: Connection timed out");
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, c.not_before) << c.peers.size() << " addresses, connects " << c.connects;
    EXPECT_LT(took, c.before) << c.peers.size() << " addresses, connects " << c.connects;
  }
}

TEST(ClientConnect, SignalsDuringAConnectDoNotStretchItsLimit) {
  // A handler without SA_RESTART, as a terminal resize's is: each signal ends the wait early.
  struct sigaction wake {
  }, old{};
  // A handler without SA_RESTART makes each signal interrupt the wait in connect or poll.
  wake.sa_handler = [](int) {};
  sigaction(SIGUSR2, &wake, &old);
  for (Transport transport : {Transport::kUnix, Transport::kTcp}) {
    FullListener full(transport);
    const pthread_t connecting = pthread_self();
    // 2000 signals 5 ms apart make 10 s, far beyond the 300 ms limit.
    constexpr int kSignals = 2000;
    std::atomic<bool> done{false};
    int sent = 0;
    // A signal every 5 ms for 10 s: a limit that started again at each would outlast them all.
    std::thread signaller([&] {
      for (; sent < kSignals && !done; ++sent) {
        pthread_kill(connecting, SIGUSR2);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    try {
      NewClient(full.endpoint(), std::chrono::milliseconds(300))->ImageExists("redis");
      ADD_FAILURE() << Describe(full.endpoint()) << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), TimedOut(full.endpoint()));
    }
    done = true;
    signaller.join();
    // If the signaller sent them all, each interrupted wait restarted the limit instead of
    // counting down what was left.
    EXPECT_LT(sent, kSignals) << Describe(full.endpoint()) << ": the limit ran on past the signals";
  }
  // Puts the earlier SIGUSR2 handler back for the rest of the process.
  sigaction(SIGUSR2, &old, nullptr);
}

TEST(ClientTls, RefusesAnEngineWhoseCertificateItsAuthorityDidNotSign) {
  FakeEngine engine(Transport::kTls,
                    [](const EngineRequest&, EnginePeer& peer) { peer.Reply(200, "{}"); });
  FakeEngine other(Transport::kTls, [](const EngineRequest&, EnginePeer&) {});
  Endpoint endpoint = engine.endpoint();
  // The other engine's directory holds a different authority and client certificate, so the
  // handshake must fail.
  endpoint.cert_path = other.endpoint().cert_path;  // another authority, another client cert
  try {
    NewClient(endpoint)->ImageExists("redis");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("tls handshake: "));
  }
  // A failed handshake must send no request.
  EXPECT_TRUE(engine.requests().empty());
}

TEST(ClientTls, ChecksTheCertificateForAHostName) {
  FakeEngine engine(Transport::kTls,
                    [](const EngineRequest&, EnginePeer& peer) { peer.Reply(200, "{}"); });
  Endpoint endpoint = engine.endpoint();
  // Dialling by name checks the certificate for that name; the Host header carries the name and
  // port.
  endpoint.host = "localhost";
  EXPECT_TRUE(NewClient(endpoint)->ImageExists("redis"));
  EXPECT_EQ(engine.requests().at(0).headers["host"], "localhost:" + endpoint.port);
}

TEST(ClientTls, GivesUpOnAnEngineThatNeverAnswersTheHandshake) {
  // A listener that nobody serves: the system takes the connection and the client's hello, and
  // no answer ever comes.
  testing_support::PortHolder silent(AF_INET, 0);
  ASSERT_TRUE(silent.listening());
  FakeEngine files(Transport::kTls, [](const EngineRequest&, EnginePeer&) {});
  Endpoint endpoint = files.endpoint();  // the client's TLS files
  // Keeps the TLS files from the fake engine but points the port at the silent listener.
  endpoint.port = std::to_string(silent.BoundPort());
  try {
    NewClient(endpoint, std::chrono::milliseconds(200))->ImageExists("redis");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // The handshake must time out within the dial limit, and its error names the tls handshake
    // step.
    EXPECT_EQ(e.what(), "connect to the Docker engine at tcp://127.0.0.1:" + endpoint.port +
                            ": tls handshake: Connection timed out");
  }
}

TEST(ClientTls, FailsAtOnceOnMissingFiles) {
  Endpoint endpoint = ParseDockerHost("tcp://127.0.0.1:2376", true);
  endpoint.cert_path = "/nonexistent/orvo-certs";
  try {
    // Certificate files are read when the client is created, so a bad path fails before any call.
    NewClient(endpoint);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("read /nonexistent/orvo-certs/ca.pem"));
  }
}

}  // namespace
}  // namespace orvo::docker::engine
