// Runs testing/fakeaws/fakeaws.py, the loopback stand-in for the cloud services, for one test.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/process/background.h"
#include "testing/process/files.h"

namespace orvo::fakeaws {

class FakeAws {
 public:
  // Starts the fake on a free loopback port with `data` as its test data (see operations.py).
  // Throws orvo::Error, with the fake's standard error, when it does not come up. The fake is
  // stopped and its files removed when this goes.
  explicit FakeAws(const nlohmann::json& data);

  // "http://127.0.0.1:<port>", for AWS_ENDPOINT_URL.
  std::string url() const;
  // Every request so far, oldest first, as the fake logged it.
  std::vector<nlohmann::json> Requests() const;
  // The logged requests of one operation.
  std::vector<nlohmann::json> Requests(const std::string& operation) const;

 private:
  testing_support::ScratchDir dir_;  // first, so that it goes after the fake
  std::unique_ptr<testing_support::BackgroundProcess> process_;
  int port_ = 0;
};

}  // namespace orvo::fakeaws
