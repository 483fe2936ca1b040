// Test support: an in-process stand-in for the Docker Engine on a Unix socket, plain TCP or TLS
// on loopback. It records every request (method, path, query, headers, body) and hands each
// connection to the test's handler, which answers with raw bytes, so tests decide the framing
// (chunk boundaries, a hijack with bytes right after its head) and can keep talking both ways.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "internal/docker/engine/endpoint.h"
#include "testing/process/files.h"

namespace orvo::testing_support {

struct EngineRequest {
  std::string method;
  std::string target;  // as sent
  std::string path;
  std::map<std::string, std::string> query;    // decoded
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// One connection as the handler sees it, past the request.
class EnginePeer {
 public:
  virtual ~EnginePeer() = default;
  virtual void Write(std::string_view bytes) = 0;
  // What the client sent after the request, bytes it pipelined first; 0 at its end.
  virtual size_t ReadSome(char* data, size_t size) = 0;
  // Ends the fake's writing side (plain transports only).
  virtual void ShutdownWrite() = 0;

  // Everything until the client ends its writing side.
  std::string ReadToEnd();
  // A whole answer with a Content-Length.
  void Reply(int status, const std::string& body, const std::string& type = "application/json");
};

class FakeEngine {
 public:
  enum class Transport { kUnix, kTcp, kTls };
  using Handler = std::function<void(const EngineRequest&, EnginePeer&)>;

  // Listens at once; each connection's request goes to `handler` on a thread of its own. With
  // kTls the fake asks for a client certificate signed by its authority; `endpoint()` names a
  // directory with the client's ca.pem, cert.pem and key.pem.
  FakeEngine(Transport transport, Handler handler);
  ~FakeEngine();
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  const docker::engine::Endpoint& endpoint() const { return endpoint_; }
  // The directory of the TLS files, so a test can replace one.
  const ScratchDir& dir() const { return dir_; }
  std::vector<EngineRequest> requests() const;

  struct Impl;

 private:
  ScratchDir dir_;
  docker::engine::Endpoint endpoint_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvo::testing_support
