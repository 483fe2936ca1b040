/*
 * Starts the sign-in peer under node and reads back what it logged. The peer reports its port as
 * its first stdout line, and writes each request and answer as a JSON line in the scratch
 * directory, which Records rereads and filters on every call.
 */
#include "testing/oauth/signin_peer.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace orvo::testing_support {
namespace {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/" + program;
    // Empty PATH entries are skipped and the first executable match wins; an unset PATH gives an
    // empty result.
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace

SigninPeer::SigninPeer(const std::vector<std::string>& flags) {
  std::string node = FindOnPath("node");
  if (node.empty()) {
    throw std::runtime_error(
        "node is not installed: the sign-in peer needs it (scripts/install-deps installs it)");
  }
  std::vector<std::string> argv = {node,    ORVO_OAUTH_PEER_DIR "/server.js",  "--port", "0",
                                   "--log", (dir_ / "requests.jsonl").string()};
  argv.insert(argv.end(), flags.begin(), flags.end());
  process_ = std::make_unique<BackgroundProcess>(argv);
  // With --port 0 the peer picks its own port and reports it as its first line.
  std::optional<std::string> port = process_->ReadLine();
  if (!port || port->empty()) {
    // Waiting first lets Stderr hold everything the peer wrote before it ended.
    process_->Wait();
    throw std::runtime_error(
        "the sign-in peer did not start (are testing/node_modules installed? "
        "testing/oauth/setup.sh installs them): " +
        process_->Stderr());
  }
  origin_ = "http://127.0.0.1:" + *port;
}

std::vector<nlohmann::json> SigninPeer::Records(const char* key) const {
  std::vector<nlohmann::json> records;
  for (nlohmann::json& record : ReadJsonLines(dir_ / "requests.jsonl")) {
    // Request lines carry "method" and answer lines carry "answer", so the key picks one kind.
    if (record.contains(key)) records.push_back(std::move(record));
  }
  return records;
}

std::vector<nlohmann::json> SigninPeer::Requests() const { return Records("method"); }
std::vector<nlohmann::json> SigninPeer::Answers() const { return Records("answer"); }

std::string FakeBrowserDir() { return ORVO_OAUTH_PEER_DIR "/browser"; }

}  // namespace orvo::testing_support
