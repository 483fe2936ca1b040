// The fixture of the instance commands' end-to-end tests: the orvo binary against the fake
// platform, which answers for the control plane and the outposts alike, run by an operator
// whose stored sign-in is still valid (no sign-in peer is needed).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/e2e/orvo_test.h"

namespace orvo::command::instancecmd {

using nlohmann::json;
using testing_support::Env;
using testing_support::Result;
using Strings = std::vector<std::string>;

// Wire paths of the control plane's and the outposts' methods: Cp("InstanceService/Create").
std::string Cp(const std::string& method);
std::string Op(const std::string& method);

inline const std::string kInstanceId = "inst-aaaaaaaaaaaaaaaaa01";
inline const std::string kGreen = "\x1b[32m";
inline const std::string kYellow = "\x1b[33m";
inline const std::string kReset = "\x1b[0m";

class InstanceCommandTest : public testing_support::OrvoTest {
 protected:
  // The search record every instance lookup finds: kInstanceId on outpost "eu1", version
  // "ver-old", tags "v2" and "custom".
  static json InstanceRecord();

  // Starts the platform answering `methods` (wire path to answer), and instance and version
  // lookups unless `methods` holds them.
  void Start(json methods = json::object());

  // Runs orvo as the operator, with `extra` settings.
  Result Run(const Strings& args, const Env& extra = {}, const std::string& stdin_text = "");
  // The operator's settings: a valid stored sign-in and the platform's endpoint.
  Env Operator();

  // The requests of `method` that reached the platform, in order.
  std::vector<json> Requests(const std::string& method);
  // The methods called, without the lookups of the pickers.
  Strings Actions();
};

}  // namespace orvo::command::instancecmd
