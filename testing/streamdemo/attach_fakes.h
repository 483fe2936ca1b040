// Stand-ins for the Docker Engine in the terminal stream's tests: an attach connection over a
// socket pair, whose other end plays the container, and an engine client that only records
// resizes (or fails them).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/docker/engine/client.h"
#include "internal/docker/engine/connection.h"
#include "internal/unique_fd.h"

namespace orvo::testing_support {

// One end of a Unix socket pair as the engine's hijacked connection.
class SocketConnection : public docker::engine::Connection {
 public:
  explicit SocketConnection(UniqueFd fd) : fd_(std::move(fd)) {}

  size_t Read(char* data, size_t size) override;
  void Write(const char* data, size_t size) override;
  void CloseWrite() override;
  void Close() override;

  // How often CloseWrite was called.
  int write_closes() const { return write_closes_; }
  // Whether a Read saw the end of the stream or failed.
  bool read_ended() const { return read_ended_; }

 private:
  UniqueFd fd_;  // closed only at the end, so a shutdown can wake a blocked call safely
  std::atomic<int> write_closes_ = 0;
  std::atomic<bool> read_ended_ = false;
};

// One frame of the engine's multiplexed output: `kind` 1 for standard output, 2 for standard
// error, then three zero bytes, the big-endian payload length and the payload.
std::string Frame(char kind, const std::string& payload);

struct AttachPair {
  std::shared_ptr<SocketConnection> connection;  // the tool's side
  UniqueFd container;                            // the container's side
};
AttachPair MakeAttachPair();

class RecordingClient : public docker::engine::Client {
 public:
  struct Resize {
    std::string id;
    int height;
    int width;
    friend bool operator==(const Resize&, const Resize&) = default;
  };

  // With a non-empty `failure`, every resize fails with it (after being recorded).
  explicit RecordingClient(std::string failure = "") : failure_(std::move(failure)) {}

  std::vector<Resize> resizes() const;

  void ContainerResize(const std::string& id, int height, int width) override;
  // The rest are not part of a stream session.
  bool ImageExists(const std::string&) override { Unused(); }
  std::unique_ptr<docker::engine::Connection> ImagePull(const std::string&) override { Unused(); }
  std::string ContainerCreate(const docker::engine::ContainerConfig&) override { Unused(); }
  void CopyToContainer(const std::string&, const std::string&, const std::string&) override {
    Unused();
  }
  std::unique_ptr<docker::engine::Connection> ContainerAttach(const std::string&, bool) override {
    Unused();
  }
  void ContainerStart(const std::string&) override { Unused(); }
  void ContainerKill(const std::string&, const std::string&) override { Unused(); }
  void CloseIdleConnections() override {}

 private:
  [[noreturn]] static void Unused();

  std::string failure_;
  mutable std::mutex mutex_;
  std::vector<Resize> resizes_;
};

}  // namespace orvo::testing_support
