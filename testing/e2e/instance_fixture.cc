/*
 * Fills in default answers for the two lookup methods the instance pickers call, then starts the
 * platform. Actions filters those same two wire paths back out of the call log, so tests compare
 * only the calls their command made.
 */
#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

const std::string kInstanceSearch = ControlplaneMethod("InstanceService/Search");
const std::string kVersionSearch = ControlplaneMethod("VersionService/Search");

json InstanceRecord() {
  return {{"instanceId", kInstanceId},
          {"name", "shop-a"},
          {"versionId", "ver-old"},
          {"outpostId", "eu1"},
          {"tags", {"v2", "custom"}}};
}

}  // namespace

void InstanceCommandTest::Start(json methods) {
  // A test's own answer for a lookup wins; only an absent key gets the default.
  if (!methods.contains(kInstanceSearch)) {
    methods[kInstanceSearch] = {{"response", {{"instances", {InstanceRecord()}}}}};
  }
  if (!methods.contains(kVersionSearch)) {
    methods[kVersionSearch] = {
        {"response", {{"versions", {{{"id", "ver-new"}, {"owner", "ops"}}}}}}};
  }
  StartPlatform(json{{"methods", methods}}.dump());
}

// Keeps the order of the log; a command that calls no other method gives an empty list.
Strings InstanceCommandTest::Actions() {
  Strings actions;
  for (const std::string& method : platform().Methods()) {
    if (method != kInstanceSearch && method != kVersionSearch) actions.push_back(method);
  }
  return actions;
}

}  // namespace orvo::command::instancecmd
