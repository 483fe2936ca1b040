// Runs testing/fakeaws/fakeaws.py, the loopback stand-in for the cloud services, for one test.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvo::fakeaws {

class FakeAws {
 public:
  // Starts the fake on a free loopback port with `data` as its test data (see operations.py).
  // Throws orvo::Error, with the fake's standard error, when it does not come up.
  explicit FakeAws(const nlohmann::json& data);
  // Stops the fake by its process id and removes its files.
  ~FakeAws();
  FakeAws(const FakeAws&) = delete;
  FakeAws& operator=(const FakeAws&) = delete;

  // "http://127.0.0.1:<port>", for AWS_ENDPOINT_URL.
  std::string url() const;
  // Every request so far, oldest first, as the fake logged it.
  std::vector<nlohmann::json> Requests() const;
  // The logged requests of one operation.
  std::vector<nlohmann::json> Requests(const std::string& operation) const;

 private:
  void Stop();

  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace orvo::fakeaws
