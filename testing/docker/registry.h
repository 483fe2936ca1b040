// A local image registry (Debian's docker-registry) on a free loopback port for one test, for
// real pulls by the fixture's daemon, which treats 127.0.0.0/8 registries as insecure (plain
// HTTP) by default. Point the tool's image settings at references made by Push.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "testing/process/background.h"
#include "testing/process/files.h"

namespace orvo::testing_support::docker {

enum class Standin { kShell, kWeb };

class LocalRegistry {
 public:
  // Starts the registry with its storage in a scratch directory and waits until it answers.
  // Throws std::runtime_error when docker-registry is missing (scripts/install-deps installs
  // it) or does not start.
  LocalRegistry();
  // Stops it and removes the images pulled from it from the daemon.
  ~LocalRegistry();
  LocalRegistry(const LocalRegistry&) = delete;
  LocalRegistry& operator=(const LocalRegistry&) = delete;

  // "127.0.0.1:PORT".
  const std::string& address() const { return address_; }
  // "ADDRESS/repository:tag" of an image that was never pushed: its pull fails.
  std::string Reference(const std::string& repository, const std::string& tag) const;
  // Pushes a copy of a stand-in image with a layer of its own as Reference(repository, tag) and
  // removes it from the daemon again, so that its pull downloads that layer with progress.
  // Returns the reference. Throws std::runtime_error when that fails.
  std::string Push(const std::string& repository, const std::string& tag,
                   Standin kind = Standin::kShell);
  // Deletes every stored layer, keeping the manifests: a pull then starts and fails inside the
  // engine's pull stream ("unknown blob"), as when the registry goes away mid-pull.
  void DropLayers();
  // Stops the registry (by its process id); pulls from it can no longer connect.
  void Stop();
  pid_t pid() const { return server_ ? server_->pid() : -1; }

 private:
  ScratchDir dir_;
  std::string address_;
  std::unique_ptr<BackgroundProcess> server_;
};

}  // namespace orvo::testing_support::docker
