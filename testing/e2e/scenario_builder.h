// Fake platform scenarios (testing/fakeplatform/scenario.h) built in a test's code.
//
//   std::string scenario = ScenarioBuilder()
//       .Answer(ControlplaneMethod("InstanceService/Search"), {{"instances", {instance}}})
//       .Sequence(OutpostMethod("BackupService/Restore"), {first, second})
//       .AnswerRequest(ControlplaneMethod("InstanceService/Search"), request, {{"instances", {}}})
//       .Fail(OutpostMethod("SnapshotService/Delete"), "NOT_FOUND", "no such snapshot")
//       .Json();
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvo::testing_support {

// Wire paths of the control plane's and the outposts' methods: "Service/Method".
inline std::string ControlplaneMethod(const std::string& method) {
  return "/corvana.stellarch.controlplane.v202310." + method;
}
inline std::string OutpostMethod(const std::string& method) {
  return "/corvana.stellarch.v202307." + method;
}

// A method's answer that fails with the status `code` ("NOT_FOUND") and `message`.
inline nlohmann::json FailureAnswer(const std::string& code, const std::string& message) {
  return {{"error", {{"code", code}, {"message", message}}}};
}

class ScenarioBuilder {
 public:
  ScenarioBuilder& Answer(const std::string& path, nlohmann::json response) {
    methods_[path] = {{"response", std::move(response)}};
    return *this;
  }
  ScenarioBuilder& Fail(const std::string& path, const std::string& code,
                        const std::string& message) {
    methods_[path] = FailureAnswer(code, message);
    return *this;
  }
  // The responses of the method's calls in turn, the last repeating.
  ScenarioBuilder& Sequence(const std::string& path, const std::vector<nlohmann::json>& responses) {
    nlohmann::json answers = nlohmann::json::array();
    for (const nlohmann::json& response : responses) answers.push_back({{"response", response}});
    methods_[path] = std::move(answers);
    return *this;
  }
  // The answer to the method's calls whose request equals `request`; given after Answer or
  // Sequence, which would replace it.
  ScenarioBuilder& AnswerRequest(const std::string& path, nlohmann::json request,
                                 nlohmann::json response) {
    nlohmann::json& answers = methods_[path];
    if (!answers.is_array()) {
      answers = answers.is_null() ? nlohmann::json::array() : nlohmann::json::array({answers});
    }
    answers.push_back({{"request", std::move(request)}, {"response", std::move(response)}});
    return *this;
  }
  std::string Json() const { return nlohmann::json{{"methods", methods_}}.dump(); }

 private:
  nlohmann::json methods_ = nlohmann::json::object();
};

}  // namespace orvo::testing_support
