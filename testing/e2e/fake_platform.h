// The fake platform as a program for end-to-end tests: testing/fakeplatform/fakeplatform on a
// free loopback port with an authority of its own, answering from a scenario and logging every
// call that reaches it.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "testing/process/background.h"
#include "testing/process/files.h"
#include "testing/process/run.h"

namespace orvo::testing_support {

class FakePlatform {
 public:
  // Starts the program with `scenario_json` (see testing/fakeplatform/scenario.h). Throws
  // std::runtime_error, with the program's standard error, when it does not come up. Stopped
  // when this goes.
  explicit FakePlatform(std::string_view scenario_json);

  // "127.0.0.1:<port>".
  const std::string& endpoint() const { return endpoint_; }
  // The certificate of the authority that signed the server's certificate.
  const std::string& ca_pem() const { return ca_pem_; }
  // The settings that point orvo at the platform and make it trust the authority as its
  // built-in root, so that TLS is verified: ORVO_ENDPOINT and ORVO_ROOT-CA.
  Env Settings() const;

  // The calls so far, in order: {"method", "metadata", "request", "code", ...}.
  std::vector<nlohmann::json> Calls() const;
  // The method of each call ("/corvana.stellarch.common.HealthService/Check"), in order.
  std::vector<std::string> Methods() const;
  // The requests (as JSON) that reached `method`, in order, as one JSON list.
  nlohmann::json Requests(const std::string& method) const;
  // The authorization metadata of each call ("Bearer <token>", or "" without one), in order.
  std::vector<std::string> Authorizations() const;

 private:
  ScratchDir dir_;  // first, so that it goes after the program
  std::unique_ptr<BackgroundProcess> process_;
  std::string endpoint_;
  std::string ca_pem_;
};

}  // namespace orvo::testing_support
