#include "testing/docker/docker.h"

#include <sstream>
#include <stdexcept>

#include "testing/process/files.h"

namespace orvo::testing_support::docker {
namespace {

constexpr char kDockerCli[] = "/usr/bin/docker";  // Debian's, of the daemon's version

std::string StateValue(const std::string& name) {
  std::string value = ReadFile(std::string(ORVO_DOCKERD_STATE_DIR) + "/" + name);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  if (value.empty()) {
    throw std::runtime_error(
        "the tests' Docker daemon is not running: run this test through ctest, whose "
        "orvo_dockerd fixture starts it (testing/docker/dockerd.sh)");
  }
  return value;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string WebImage() { return ORVO_TEST_WEB_IMAGE; }

std::string DockerHost() {
  const std::string entry = StateValue("env");
  const std::string prefix = "DOCKER_HOST=";
  return entry.substr(entry.rfind(prefix, 0) == 0 ? prefix.size() : 0);
}

Env DockerEnv() { return {{"DOCKER_HOST", DockerHost()}}; }

std::string HostGatewayAddress() { return StateValue("gateway"); }

Result Docker(const std::vector<std::string>& args, const std::string& stdin_text) {
  std::vector<std::string> argv{kDockerCli};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, {.env = DockerEnv(), .stdin_text = stdin_text});
}

std::string DockerOrThrow(const std::vector<std::string>& args) {
  Result result = Docker(args);
  if (result.status != 0) {
    throw std::runtime_error("docker " + (args.empty() ? "" : args.front()) + ": " + result.err);
  }
  return result.out;
}

std::vector<std::string> ListContainers(const std::string& image) {
  std::vector<std::string> names;
  for (const std::string& line :
       Lines(DockerOrThrow({"ps", "-a", "--format", "{{.Image}} {{.Names}}"}))) {
    const size_t blank = line.find(' ');
    if (image.empty() || line.substr(0, blank) == image) names.push_back(line.substr(blank + 1));
  }
  return names;
}

void TagImage(const std::string& source, const std::string& target) {
  DockerOrThrow({"tag", source, target});
}

bool HasImage(const std::string& reference) {
  return Docker({"image", "inspect", "--format", "{{.Id}}", reference}).status == 0;
}

}  // namespace orvo::testing_support::docker
