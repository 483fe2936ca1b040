// An in-memory Docker Engine for the container runner's tests: it records every call, in order, and
// answers from what the test set up.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "internal/docker/engine/client.h"

namespace orvo::testing_support {

// 2024-03-05 14:07:02, the tests' moment of creation.
std::tm FixedLocalTime();

// A connection that reads `data` and then ends.
class MemoryConnection : public orvo::docker::engine::Connection {
 public:
  // Reads hand out at most `chunk` bytes, so a message can arrive in pieces.
  explicit MemoryConnection(std::string data, size_t chunk = 1 << 16)
      : data_(std::move(data)), chunk_(chunk) {}
  size_t Read(char* data, size_t size) override;
  void Write(const char*, size_t) override {}
  void CloseWrite() override {}
  void Close() override {
    if (closed != nullptr) *closed = true;
  }
  bool* closed = nullptr;  // set on Close, when given; outlives the connection

 private:
  std::string data_;
  size_t chunk_;
  size_t at_ = 0;
};

class MemoryEngine : public orvo::docker::engine::Client {
 public:
  bool image_present = true;
  std::string pull_stream;             // what ImagePull answers
  std::optional<std::string> fail_on;  // the call (as recorded) that throws
  std::string failure_text = "engine said no";
  int taken_names = 0;  // so many creates first fail as the engine does for a taken name

  std::vector<std::string> calls;  // "ImageExists redis:7.4.1", "ContainerStart id-1", ...
  std::optional<orvo::docker::engine::ContainerConfig> created;
  std::string uploaded_path;
  std::string uploaded_tar;
  bool pulled = false;
  bool pull_closed = false;

  bool ImageExists(const std::string& reference) override;
  std::unique_ptr<orvo::docker::engine::Connection> ImagePull(
      const std::string& reference) override;
  std::string ContainerCreate(const orvo::docker::engine::ContainerConfig& config) override;
  void CopyToContainer(const std::string& id, const std::string& path,
                       const std::string& tar) override;
  std::unique_ptr<orvo::docker::engine::Connection> ContainerAttach(const std::string& id,
                                                                    bool stdin) override;
  void ContainerStart(const std::string& id) override;
  void ContainerResize(const std::string& id, int height, int width) override;
  void ContainerKill(const std::string& id, const std::string& signal) override;
  void CloseIdleConnections() override;

 private:
  void Record(std::string call);
};

}  // namespace orvo::testing_support
