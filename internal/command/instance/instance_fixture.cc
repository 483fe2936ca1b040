/*
 * Implements the shared fixture of the instance command tests. It builds wire paths, holds the
 * default instance record, starts the fake platform with default answers for the instance and
 * version lookups, and runs orvo as an operator whose stored sign-in never expires. Requests and
 * Actions read back what the platform recorded. Start has to run before Run or any readback, since
 * they go through the platform it starts.
 */
#include "internal/command/instance/instance_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvo::command::instancecmd {

// Prefixes the control plane's package, for example "InstanceService/Search" becomes
// "/corvana.stellarch.controlplane.v202310.InstanceService/Search".
std::string Cp(const std::string& method) {
  return "/corvana.stellarch.controlplane.v202310." + method;
}
std::string Op(const std::string& method) { return "/corvana.stellarch.v202307." + method; }

json InstanceRecord() {
  return {{"instanceId", kInstanceId},
          {"name", "shop-a"},
          {"versionId", "ver-old"},
          {"outpostId", "eu1"},
          {"tags", {"v2", "custom"}}};
}

// The static member forwards to the free function, so both give the same record.
json InstanceCommandTest::InstanceRecord() { return instancecmd::InstanceRecord(); }

void InstanceCommandTest::Start(json methods) {
  const std::string instances = Cp("InstanceService/Search");
  // A default is filled in only when the caller gave none, which lets a test answer the lookup
  // itself, for example with an empty result.
  if (!methods.contains(instances)) {
    methods[instances] = {{"response", {{"instances", {InstanceRecord()}}}}};
  }
  const std::string versions = Cp("VersionService/Search");
  if (!methods.contains(versions)) {
    methods[versions] = {{"response", {{"versions", {{{"id", "ver-new"}, {"owner", "ops"}}}}}}};
  }
  // The whole answer table goes to the platform as one serialized JSON object under "methods".
  StartPlatform(json{{"methods", methods}}.dump());
}

Env InstanceCommandTest::Operator() {
  std::filesystem::create_directories(StateFile().parent_path());
  // The expiry is set to the largest int64 so the stored token is never seen as expired and no
  // sign-in is needed.
  auth::WriteStateFile(StateFile(), {.access_token = "operator-token",
                                     .expiry = std::numeric_limits<int64_t>::max()});
  Env env = platform().Settings();
  // PATH is replaced by a single directory under the test home.
  env["PATH"] = (home() / "no-browser").string();
  return env;
}

Result InstanceCommandTest::Run(const Strings& args, const Env& extra,
                                const std::string& stdin_text) {
  Env env = extra;
  // merge moves only keys that `env` does not already hold, so settings in `extra` take precedence
  // over the operator's.
  env.merge(Operator());
  return Orvo(args, env, stdin_text);
}

std::vector<json> InstanceCommandTest::Requests(const std::string& method) {
  std::vector<json> requests;
  for (const json& call : platform().Calls()) {
    // The method must match the wire path exactly; the requests keep the order of the recorded
    // calls.
    if (call["method"] == method) requests.push_back(call["request"]);
  }
  return requests;
}

Strings InstanceCommandTest::Actions() {
  Strings actions;
  for (const std::string& method : platform().Methods()) {
    // Drops the two picker lookups, so only the command's own calls remain, in order.
    if (method != Cp("InstanceService/Search") && method != Cp("VersionService/Search")) {
      actions.push_back(method);
    }
  }
  return actions;
}

}  // namespace orvo::command::instancecmd
