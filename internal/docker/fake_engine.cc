/*
 * An in-memory engine for tests. Each call appends a line such as "ContainerStart id-1" to calls,
 * and fail_on makes the call with a matching line throw failure_text. The fake keeps what it was
 * given (the created config, the uploaded path and tar). It answers from fields the test sets:
 * image_present, pull_stream and taken_names. FakeConnection serves a fixed string in pieces of at
 * most chunk_ bytes.
 */
#include "internal/docker/fake_engine.h"

#include <algorithm>
#include <cstring>

#include "internal/error.h"

namespace orvo::docker::testing {

// tm_year counts years from 1900 and tm_mon counts months from 0; the container name tests expect
// exactly these fields.
std::tm FixedLocalTime() {
  std::tm time{};
  time.tm_year = 124;
  time.tm_mon = 2;
  time.tm_mday = 5;
  time.tm_hour = 14;
  time.tm_min = 7;
  time.tm_sec = 2;
  return time;
}

size_t FakeConnection::Read(char* data, size_t size) {
  // Returns 0 once all of data_ is served, which readers take as the end of the stream. chunk_
  // lets a test split the stream across many reads.
  size_t n = std::min({size, chunk_, data_.size() - at_});
  std::memcpy(data, data_.data() + at_, n);
  at_ += n;
  return n;
}

void FakeEngine::Record(std::string call) {
  calls.push_back(call);
  // The call is recorded before the failure is thrown, so calls also shows the step that threw.
  if (fail_on && *fail_on == call) throw Error(failure_text);
}

bool FakeEngine::ImageExists(const std::string& reference) {
  Record("ImageExists " + reference);
  return image_present;
}

std::unique_ptr<engine::Connection> FakeEngine::ImagePull(const std::string& reference) {
  Record("ImagePull " + reference);
  auto stream = std::make_unique<FakeConnection>(pull_stream);
  pulled = true;
  stream->closed = &pull_closed;
  return stream;
}

std::string FakeEngine::ContainerCreate(const engine::ContainerConfig& config) {
  Record("ContainerCreate " + config.name);
  // The first taken_names create calls each fail with a name conflict; after that, creation
  // succeeds.
  if (taken_names > 0) {
    --taken_names;
    throw engine::ConflictError("Conflict. The container name \"/" + config.name +
                                "\" is already in use");
  }
  created = config;
  return "id-1";
}

void FakeEngine::CopyToContainer(const std::string& id, const std::string& path,
                                 const std::string& tar) {
  // Saved before Record, so they are kept even when fail_on makes this call throw.
  uploaded_path = path;
  uploaded_tar = tar;
  Record("CopyToContainer " + id + " " + path);
}

std::unique_ptr<engine::Connection> FakeEngine::ContainerAttach(const std::string& id, bool) {
  Record("ContainerAttach " + id);
  return std::make_unique<FakeConnection>("");
}

void FakeEngine::ContainerStart(const std::string& id) { Record("ContainerStart " + id); }

void FakeEngine::ContainerResize(const std::string& id, int height, int width) {
  Record("ContainerResize " + id + " " + std::to_string(height) + "x" + std::to_string(width));
}

void FakeEngine::ContainerKill(const std::string& id, const std::string& signal) {
  Record("ContainerKill " + id + " " + signal);
}

void FakeEngine::CloseIdleConnections() { Record("CloseIdleConnections"); }

}  // namespace orvo::docker::testing
