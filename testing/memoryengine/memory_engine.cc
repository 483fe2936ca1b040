/*
 * Stands in for the Docker Engine client. Each override first passes its call, as text, through
 * Record, which appends it to calls and throws when it equals fail_on. It then answers from the
 * public fields the test filled in, or keeps what it was given for the test to inspect.
 */
#include "testing/memoryengine/memory_engine.h"

#include <algorithm>
#include <cstring>

#include "internal/error.h"

namespace orvo::testing_support {

std::tm FixedLocalTime() {
  // tm_year counts from 1900 and tm_mon from zero; value-initialization leaves every other field,
  // tm_isdst included, at zero.
  std::tm time{};
  time.tm_year = 124;
  time.tm_mon = 2;
  time.tm_mday = 5;
  time.tm_hour = 14;
  time.tm_min = 7;
  time.tm_sec = 2;
  return time;
}

size_t MemoryConnection::Read(char* data, size_t size) {
  // Bounded by the caller's buffer, the chunk and what is left: 10 bytes with chunk 4 give 4, 4,
  // 2, then 0, which ends the stream.
  size_t n = std::min({size, chunk_, data_.size() - at_});
  std::memcpy(data, data_.data() + at_, n);
  at_ += n;
  return n;
}

void MemoryEngine::Record(std::string call) {
  // Pushed before the check, so a failing call still shows in calls.
  calls.push_back(call);
  if (fail_on && *fail_on == call) throw Error(failure_text);
}

bool MemoryEngine::ImageExists(const std::string& reference) {
  Record("ImageExists " + reference);
  return image_present;
}

std::unique_ptr<orvo::docker::engine::Connection> MemoryEngine::ImagePull(
    const std::string& reference) {
  Record("ImagePull " + reference);
  auto stream = std::make_unique<MemoryConnection>(pull_stream);
  // Set only after Record, so a pull that fail_on throws on leaves pulled false.
  pulled = true;
  stream->closed = &pull_closed;
  return stream;
}

std::string MemoryEngine::ContainerCreate(const orvo::docker::engine::ContainerConfig& config) {
  Record("ContainerCreate " + config.name);
  // Each of the first taken_names creates throws a conflict and uses one up; created is only set
  // by a create that gets past this.
  if (taken_names > 0) {
    --taken_names;
    throw orvo::docker::engine::ConflictError("Conflict. The container name \"/" + config.name +
                                              "\" is already in use");
  }
  created = config;
  return "id-1";
}

void MemoryEngine::CopyToContainer(const std::string& id, const std::string& path,
                                   const std::string& tar) {
  // Stored before Record, so they hold the upload even when fail_on throws on it.
  uploaded_path = path;
  uploaded_tar = tar;
  Record("CopyToContainer " + id + " " + path);
}

std::unique_ptr<orvo::docker::engine::Connection> MemoryEngine::ContainerAttach(
    const std::string& id, bool) {
  Record("ContainerAttach " + id);
  return std::make_unique<MemoryConnection>("");
}

void MemoryEngine::ContainerStart(const std::string& id) { Record("ContainerStart " + id); }

void MemoryEngine::ContainerResize(const std::string& id, int height, int width) {
  Record("ContainerResize " + id + " " + std::to_string(height) + "x" + std::to_string(width));
}

void MemoryEngine::ContainerKill(const std::string& id, const std::string& signal) {
  Record("ContainerKill " + id + " " + signal);
}

void MemoryEngine::CloseIdleConnections() { Record("CloseIdleConnections"); }

}  // namespace orvo::testing_support
