// What a local tool container runs: the description Run works from.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvo::docker {

// The name under which a container reaches this machine; mapped to "host-gateway".
inline constexpr char kHostAlias[] = "host.docker.internal";

struct PortBinding {
  std::string host_ip = {};
  std::string host_port = {};
  std::string container_port = {};  // published as "<port>/tcp"
};

// A file uploaded into the created container before it starts, so that a secret never shows in
// its command line or environment.
struct ContainerFile {
  std::string directory = {};
  std::string name = {};
  std::string content = {};
  int mode = 0600;
};

struct RunConfig {
  std::string image_tag = {};
  std::optional<std::vector<std::string>> entrypoint = {};  // absent: the image's
  std::string container_prefix = {};
  std::ostream& out;                                 // progress and messages
  std::optional<int> in = {};                        // input descriptor; present means interactive
  std::optional<std::vector<std::string>> cmd = {};  // absent: the image's
  std::vector<std::string> env = {};                 // NAME=value
  std::vector<PortBinding> port_bindings = {};
  bool disable_port_bindings = false;
  std::vector<ContainerFile> files = {};
};

}  // namespace orvo::docker
