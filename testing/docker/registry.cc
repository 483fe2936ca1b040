#include "testing/docker/registry.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "internal/utils/port.h"
#include "testing/docker/docker.h"

namespace orvo::testing_support::docker {
namespace {

bool Answers(const std::string& address) {
  return RunProgram({"curl", "-sf", "-o", "/dev/null", "http://" + address + "/v2/"}).status == 0;
}

// Layers are stored gzip-compressed; manifests and image configurations are JSON.
bool IsLayer(const std::filesystem::path& blob) {
  std::ifstream in(blob, std::ios::binary);
  char magic[2] = {};
  return in.read(magic, 2) && magic[0] == '\x1f' && magic[1] == '\x8b';
}

}  // namespace

LocalRegistry::LocalRegistry() {
  address_ = "127.0.0.1:" + utils::GetFreePort();
  WriteFile(dir_ / "config.yml",
            "version: 0.1\n"
            "log:\n  level: warn\n"
            "storage:\n  filesystem:\n    rootdirectory: " +
                (dir_ / "storage").string() +
                "\n"
                "http:\n  addr: " +
                address_ + "\n");
  server_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"docker-registry", "serve", (dir_ / "config.yml").string()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Answers(address_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      server_->Stop();
      throw std::runtime_error("docker-registry did not start: " + server_->Stderr());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

LocalRegistry::~LocalRegistry() {
  Stop();
  const Result images = Docker({"images", "--format", "{{.Repository}}:{{.Tag}}"});
  std::istringstream lines(images.out);
  for (std::string image; std::getline(lines, image);) {
    if (image.rfind(address_ + "/", 0) == 0) Docker({"rmi", "-f", image});
  }
}

std::string LocalRegistry::Reference(const std::string& repository, const std::string& tag) const {
  return address_ + "/" + repository + ":" + tag;
}

std::string LocalRegistry::Push(const std::string& repository, const std::string& tag,
                                Standin kind) {
  const std::string reference = Reference(repository, tag);
  const Result pushed =
      RunProgram({"bash", std::string(ORVO_DOCKER_SCRIPTS_DIR) + "/standin-images.sh", "push",
                  reference, kind == Standin::kWeb ? "web" : "shell"},
                 {.env = DockerEnv()});
  if (pushed.status != 0) throw std::runtime_error("push " + reference + ": " + pushed.err);
  return reference;
}

void LocalRegistry::DropLayers() {
  const auto blobs = dir_ / "storage" / "docker" / "registry" / "v2" / "blobs";
  if (!std::filesystem::exists(blobs)) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(blobs)) {
    if (entry.is_regular_file() && entry.path().filename() == "data" && IsLayer(entry.path())) {
      std::filesystem::remove(entry.path());
    }
  }
}

void LocalRegistry::Stop() {
  if (server_) server_->Stop();
}

}  // namespace orvo::testing_support::docker
