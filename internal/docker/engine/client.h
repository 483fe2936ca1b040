// A small client of the Docker Engine API: HTTP/1.1 over the engine's Unix socket, or over TCP
// with TLS, as the engine's standard environment says (DOCKER_HOST, DOCKER_TLS_VERIFY,
// DOCKER_CERT_PATH). Only the calls the local tool containers need. The API version is not
// negotiated: the client speaks the unversioned paths.
//
//   auto client = engine::Client::FromEnvironment();
//   if (!client->ImageExists("redis:7.4.1")) { auto pull = client->ImagePull("redis:7.4.1"); ... }
//   std::string id = client->ContainerCreate(config);
//   auto conn = client->ContainerAttach(id);
//   client->ContainerStart(id);
//
// Every call may be made from any thread, also while another call is in progress (the window
// size task resizes while the main thread waits to kill). A failed call throws orvo::Error whose
// text is the engine's own message when it answered with one, else the status and the start of
// a plain-text answer ("status 400: Client sent an HTTP request to an HTTPS server.");
// NotFoundError when it answered 404, ConflictError when 409 (for a create: the name is taken).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/docker/engine/connection.h"
#include "internal/error.h"

namespace orvo::docker::engine {

class NotFoundError : public Error {
 public:
  using Error::Error;
};

class ConflictError : public Error {
 public:
  using Error::Error;
};

struct PortBinding {
  std::string host_ip;
  std::string host_port;
  std::string container_port;  // "8080/tcp"
};

struct ConsoleSize {
  int height = 0;
  int width = 0;
};

// What ContainerCreate sends; the names follow the engine's fields.
struct ContainerConfig {
  std::string name;
  std::string image;
  std::optional<std::vector<std::string>> entrypoint;  // absent: the image's
  std::optional<std::vector<std::string>> cmd;         // absent: the image's
  std::vector<std::string> env;                        // NAME=value
  bool tty = false;
  bool open_stdin = false;    // also StdinOnce and AttachStdin
  bool attach_output = true;  // AttachStdout and AttachStderr
  std::optional<ConsoleSize> console_size;
  std::vector<PortBinding> port_bindings;
  std::vector<std::string> extra_hosts;  // "name:address"
  bool auto_remove = false;
};

class Client {
 public:
  // From the process's environment only. Fails on a malformed DOCKER_HOST or unreadable TLS
  // files; does not contact the engine.
  static std::unique_ptr<Client> FromEnvironment();
  virtual ~Client() = default;

  // GET /images/{name}/json: true when present, false on 404.
  virtual bool ImageExists(const std::string& reference) = 0;
  // POST /images/create: the progress stream (one JSON message after another), dechunked.
  virtual std::unique_ptr<Connection> ImagePull(const std::string& reference) = 0;
  // POST /containers/create?name=...: the new container's id.
  virtual std::string ContainerCreate(const ContainerConfig& config) = 0;
  // PUT /containers/{id}/archive?path=...: unpacks the tar archive `tar` at `path`.
  virtual void CopyToContainer(const std::string& id, const std::string& path,
                               const std::string& tar) = 0;
  // POST /containers/{id}/attach?stream=1&stdin=&stdout=1&stderr=1: the hijacked connection.
  // Without a terminal the engine frames the output (8-byte headers); with one it is raw.
  virtual std::unique_ptr<Connection> ContainerAttach(const std::string& id, bool stdin) = 0;
  virtual void ContainerStart(const std::string& id) = 0;
  virtual void ContainerResize(const std::string& id, int height, int width) = 0;
  virtual void ContainerKill(const std::string& id, const std::string& signal) = 0;
  // Drops kept-alive connections, if the client keeps any.
  virtual void CloseIdleConnections() = 0;
};

// A tar archive holding one regular file `name` with `content` and permission bits `mode`.
std::string SingleFileTar(const std::string& name, const std::string& content, int mode);

}  // namespace orvo::docker::engine
