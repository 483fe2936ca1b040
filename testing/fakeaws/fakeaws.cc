/*
 * Starts the Python fake with `data` written to data.json in a scratch directory, port 0 so that
 * it picks its own, and a request log in the same directory. The first line it prints is its port,
 * and url() builds on that port. Requests reads requests.jsonl again on each call.
 */
#include "testing/fakeaws/fakeaws.h"

#include <cstdlib>

#include "internal/error.h"

namespace orvo::fakeaws {

FakeAws::FakeAws(const nlohmann::json& data) {
  std::string data_path = dir_ / "data.json";
  testing_support::WriteFile(data_path, data.dump());
  // The test's whole environment: botocore reads its settings from there.
  process_ = std::make_unique<testing_support::BackgroundProcess>(
      std::vector<std::string>{"/usr/bin/python3", "-B", ORVO_FAKEAWS_SCRIPT, "--port", "0",
                               "--data", data_path, "--log", dir_ / "requests.jsonl"},
      testing_support::RunOptions{.clean_env = false});
  // An absent or non-numeric first line gives 0 here and fails the start.
  port_ = std::atoi(process_->ReadLine().value_or("").c_str());
  if (port_ <= 0) {
    process_->Wait();
    throw Error("fakeaws did not start (needs /usr/bin/python3 with python3-botocore): " +
                process_->Stderr());
  }
}

std::string FakeAws::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<nlohmann::json> FakeAws::Requests() const {
  return testing_support::ReadJsonLines(dir_ / "requests.jsonl");
}

std::vector<nlohmann::json> FakeAws::Requests(const std::string& operation) const {
  std::vector<nlohmann::json> matching;
  for (nlohmann::json& request : Requests()) {
    // A logged request without "operation" compares as "" and so never matches a named operation.
    if (request.value("operation", "") == operation) matching.push_back(std::move(request));
  }
  return matching;
}

}  // namespace orvo::fakeaws
