/*
 * Runs the fake platform program against a scenario written into the scratch directory, learns its
 * port from the first line the program prints, and reads the authority certificate it writes out.
 * The call log is a JSON-lines file the program appends to. Every query method reads that file
 * again, so each sees the calls made up to that moment; Methods, Requests and Authorizations only
 * filter or project what Calls returns.
 */
#include "testing/e2e/fake_platform.h"

#include <stdexcept>

namespace orvo::testing_support {

FakePlatform::FakePlatform(std::string_view scenario_json) {
  WriteFile(dir_ / "scenario.json", std::string(scenario_json));
  process_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{FAKEPLATFORM_BINARY, "--scenario", dir_ / "scenario.json", "--port",
                               "0", "--log", dir_ / "calls.jsonl", "--ca-out", dir_ / "ca.pem"});
  // With "--port 0" the program picks the port and announces it as its first output line. A closed
  // stream or an empty line means it did not come up, so the constructor waits for it to end and
  // only then reads its standard error for the message.
  std::optional<std::string> port = process_->ReadLine();
  if (!port || port->empty()) {
    process_->Wait();
    throw std::runtime_error("the fake platform did not start: " + process_->Stderr());
  }
  endpoint_ = "127.0.0.1:" + *port;
  ca_pem_ = ReadFile(dir_ / "ca.pem");
}

Env FakePlatform::Settings() const {
  return {{"ORVO_ENDPOINT", endpoint_}, {"ORVO_ROOT-CA", ca_pem_}};
}

std::vector<nlohmann::json> FakePlatform::Calls() const {
  return ReadJsonLines(dir_ / "calls.jsonl");
}

std::vector<std::string> FakePlatform::Methods() const {
  std::vector<std::string> methods;
  for (const nlohmann::json& call : Calls()) methods.push_back(call["method"]);
  return methods;
}

nlohmann::json FakePlatform::Requests(const std::string& method) const {
  nlohmann::json requests = nlohmann::json::array();
  for (const nlohmann::json& call : Calls()) {
    // Calls to other methods are skipped, so an unknown method gives an empty JSON array, not an
    // error.
    if (call["method"] == method) requests.push_back(call["request"]);
  }
  return requests;
}

std::vector<std::string> FakePlatform::Authorizations() const {
  std::vector<std::string> authorizations;
  for (const nlohmann::json& call : Calls()) {
    // A call without an "authorization" entry gives "", which keeps this list aligned index by
    // index with Calls().
    authorizations.push_back(call["metadata"].value("authorization", ""));
  }
  return authorizations;
}

}  // namespace orvo::testing_support
