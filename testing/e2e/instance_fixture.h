// The fixture of the instance commands' end-to-end tests: the orvo binary against the fake
// platform, which answers for the control plane and the outposts alike, run by the operator
// (orvo_test.h), so no sign-in peer is needed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::instancecmd {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::Env;
using testing_support::OutpostMethod;
using testing_support::Result;
using Strings = std::vector<std::string>;

inline const std::string kInstanceId = "inst-aaaaaaaaaaaaaaaaa01";
inline const std::string kGreen = "\x1b[32m";
inline const std::string kYellow = "\x1b[33m";
inline const std::string kReset = "\x1b[0m";

class InstanceCommandTest : public testing_support::OrvoTest {
 protected:
  // Starts the platform answering `methods` (wire path to answer), and instance and version
  // lookups unless `methods` holds them: every instance lookup finds kInstanceId on outpost
  // "eu1", version "ver-old", tags "v2" and "custom"; a version lookup finds "ver-new".
  void Start(json methods = json::object());

  // The methods called, without the lookups of the pickers.
  Strings Actions();
};

}  // namespace orvo::command::instancecmd
