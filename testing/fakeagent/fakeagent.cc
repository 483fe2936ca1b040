/*
 * Starts the prebuilt agent binary as a child process for one test, with a fresh authority,
 * certificate and key written into its scratch directory and handed to it by flag ahead of the
 * caller's flags. The constructor takes the first line of the child's standard output as its
 * listening port. StreamUrl builds a URL from that port. Events reads the child's standard output
 * again on each call and parses every line after the port as one JSON event.
 */
#include "testing/fakeagent/fakeagent.h"

#include <cstdlib>
#include <sstream>

#include "internal/error.h"
#include "testing/certs/certs.h"

namespace orvo::fakeagent {

FakeAgent::FakeAgent(const std::vector<std::string>& flags) {
  // Checked before any certificates are made, so a missing build fails with this message and not
  // with a failed spawn.
  if (!std::filesystem::exists(ORVO_FAKEAGENT_BINARY)) {
    throw Error(
        "the fake agent is not built: it needs golang-go, golang-github-xtaci-smux-dev and "
        "golang-github-gorilla-websocket-dev (scripts/install-deps), then a build");
  }
  certs::TestCertificates certificates = certs::MakeTestCertificates();
  ca_pem_ = certificates.ca_pem;
  // The agent is not given ca.pem. It is there so that clients can trust the agent through
  // ca_file().
  testing_support::WriteFile(dir_ / "ca.pem", certificates.ca_pem);
  testing_support::WriteFile(dir_ / "cert.pem", certificates.cert_pem);
  testing_support::WriteFile(dir_ / "key.pem", certificates.key_pem);
  std::vector<std::string> argv = {ORVO_FAKEAGENT_BINARY, "-cert", dir_ / "cert.pem", "-key",
                                   dir_ / "key.pem"};
  argv.insert(argv.end(), flags.begin(), flags.end());
  process_ = std::make_unique<testing_support::BackgroundProcess>(
      argv, testing_support::RunOptions{.clean_env = false});
  // No line at all gives "" and atoi gives 0, as it does for any non-numeric first line, so both
  // cases take the failure path below.
  port_ = std::atoi(process_->ReadLine().value_or("").c_str());
  if (port_ <= 0) {
    // Waiting first lets the child's standard error be read to its end before it goes into the
    // message.
    process_->Wait();
    throw Error("the fake agent did not start: " + process_->Stderr());
  }
}

std::string FakeAgent::StreamUrl(const std::string& session_id) const {
  return "wss://127.0.0.1:" + std::to_string(port_) + "/v1/data-channel/" + session_id +
         "?role=publish_subscribe";
}

std::vector<nlohmann::json> FakeAgent::Events() {
  std::vector<nlohmann::json> events;
  std::istringstream lines(process_->Stdout());
  std::string line;
  std::getline(lines, line);  // the port
  while (std::getline(lines, line)) {
    // Blank lines are skipped. A non-JSON line makes nlohmann::json::parse throw out of Events.
    if (!line.empty()) events.push_back(nlohmann::json::parse(line));
  }
  return events;
}

std::vector<nlohmann::json> FakeAgent::Events(const std::string& kind) {
  std::vector<nlohmann::json> matching;
  for (nlohmann::json& event : Events()) {
    // An event without an "event" field compares as "" and so never matches a non-empty kind. The
    // move is fine because the vector is the temporary from Events().
    if (event.value("event", "") == kind) matching.push_back(std::move(event));
  }
  return matching;
}

}  // namespace orvo::fakeagent
