// Replacing a rule against the fake platform in this process: whatever fails, the rule that
// existed is never lost without the user being handed it back.
#include "internal/command/ratelimit/replace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "internal/error.h"
#include "testing/e2e/scenario_builder.h"
#include "testing/fakeplatform/harness.h"

namespace orvo::command::ratelimitcmd {
namespace {

using nlohmann::json;

// Prefix of every method the fake answers; the recorded calls are compared with it stripped off.
const std::string kService = testing_support::ControlplaneMethod("RateLimitService/");

// The stored rule GetRule answers with in the successful reads; the last case expects it back, as
// compact JSON, in the error text.
const json kOld = {{"id", "r1"},      {"createdAt", "2024-03-05T14:07:09Z"},
                   {"method", "GET"}, {"path", "/old"},
                   {"limit", "1/s"},  {"identifiers", {"host"}},
                   {"priority", "7"}, {"stage", "recv"}};
// What CreateRequestOf(kOld) sends when restoring: kOld without createdAt, which a create request
// does not carry.
const json kOldRequest = {{"method", "GET"},         {"path", "/old"},  {"limit", "1/s"},
                          {"identifiers", {"host"}}, {"priority", "7"}, {"id", "r1"},
                          {"stage", "recv"}};
// The request the test builds by hand below, as the fake records it.
const json kNewRequest = {{"method", "POST"}, {"path", "/new"}, {"limit", "2/m"}, {"id", "r1"}};

// A fake answer that fails the call with code INTERNAL; the expected errors show it surfacing as
// "rpc error: code = Internal desc = <message>".
json Fails(const std::string& message) {
  return {{"error", {{"code", "INTERNAL"}, {"message", message}}}};
}
// An empty success answer, enough for DeleteRule and CreateRule, whose responses nothing here
// reads.
const json kOk = json::object();

// A ReplaceWording that indexes `names` by the enum's value, so it relies on kRead, kDelete and
// kCreate being 0, 1 and 2.
std::string Word(ReplaceStep step, const std::string& cause) {
  const char* names[] = {"read", "delete", "create"};
  return std::string(names[static_cast<int>(step)]) + " failed: " + cause;
}

TEST(ReplaceRuleTest, NeverLosesTheExistingRule) {
  // Each case scripts the fake's answers and expects the exact calls made, in order, and the exact
  // error text.
  struct Case {
    std::string name;
    json get;
    json del;
    json creates;  // the answers to CreateRule in turn
    std::vector<std::pair<std::string, json>> calls;
    std::string error;  // empty: success
  };
  const json get_ok = {{"response", {{"rule", kOld}}}};
  // In each failing case the expected calls end at the failed step, which proves no later step
  // ran; only a failed create is followed by a second CreateRule, carrying kOldRequest.
  const Case cases[] = {
      {"replaced",
       get_ok,
       kOk,
       json::array({kOk}),
       {{"GetRule", {{"id", "r1"}}}, {"DeleteRule", {{"id", "r1"}}}, {"CreateRule", kNewRequest}},
       ""},
      {"reading the existing rule fails: nothing is deleted",
       Fails("no read"),
       kOk,
       json::array({kOk}),
       {{"GetRule", {{"id", "r1"}}}},
       "read failed: rpc error: code = Internal desc = no read"},
      {"deleting fails: nothing is created",
       get_ok,
       Fails("no delete"),
       json::array({kOk}),
       {{"GetRule", {{"id", "r1"}}}, {"DeleteRule", {{"id", "r1"}}}},
       "delete failed: rpc error: code = Internal desc = no delete"},
      {"the new rule fails: the old one is created again",
       get_ok,
       kOk,
       json::array({Fails("bad limit"), kOk}),
       {{"GetRule", {{"id", "r1"}}},
        {"DeleteRule", {{"id", "r1"}}},
        {"CreateRule", kNewRequest},
        {"CreateRule", kOldRequest}},
       "create failed: rpc error: code = Internal desc = bad limit; the existing rule was "
       "restored"},
      {"restoring fails too: the error hands the rule back",
       get_ok,
       kOk,
       json::array({Fails("bad limit"), Fails("gone")}),
       {{"GetRule", {{"id", "r1"}}},
        {"DeleteRule", {{"id", "r1"}}},
        {"CreateRule", kNewRequest},
        {"CreateRule", kOldRequest}},
       "create failed: rpc error: code = Internal desc = bad limit; restoring the existing rule "
       "failed too (rpc error: code = Internal desc = gone), so it is lost; import it again from "
       "this document: "
       R"([{"id":"r1","createdAt":"2024-03-05T14:07:09Z","method":"GET","path":"/old",)"
       R"("limit":"1/s","identifiers":["host"],"priority":"7","stage":"recv"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake for each case, so the recorded calls and the turn through `creates` start over.
    fakeplatform::Harness fake(json{{"methods",
                                     {{kService + "GetRule", c.get},
                                      {kService + "DeleteRule", c.del},
                                      {kService + "CreateRule", c.creates}}}}
                                   .dump());
    RuleService rules(fake.Channel());
    CreateRequest request;
    request.set_id("r1");
    request.set_method("POST");
    request.set_path("/new");
    request.set_limit("2/m");
    // Success and failure both fall through to the check of the calls below.
    try {
      ReplaceRule(rules, request, Word);
      // Reached only on success, so a case that expects an error fails here.
      EXPECT_EQ(c.error, "");
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), c.error);
      // A non-empty cause shows that every rethrow kept the exception_ptr of the failed step.
      EXPECT_TRUE(error.cause()) << "the cause stays attached";
    }
    std::vector<std::pair<std::string, json>> calls;
    for (const json& call : fake.Calls()) {
      // Dropping the kService prefix lets calls compare by their bare method names.
      calls.emplace_back(call["method"].get<std::string>().substr(kService.size()),
                         call["request"]);
    }
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
}  // namespace orvo::command::ratelimitcmd
