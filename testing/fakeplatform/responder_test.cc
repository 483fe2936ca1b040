/*
 * Tests the Responder directly, without a server. The fixture gives each test a scratch directory
 * for the call log, and its Respond helper builds a fresh log and responder on every use, so turn
 * counters start from zero each time. Tests that need turns to persist build one Responder and
 * call it repeatedly. Requests are real EchoService Get messages, serialized to wire bytes as a
 * client would send them.
 */
#include "testing/fakeplatform/responder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "internal/rpc/status_error.h"
#include "testing/fakeplatform/harness.h"
#include "testing/fakeplatform/testdata/echo.pb.h"

namespace orvo::fakeplatform {
namespace {

namespace echo = orvo::fakeplatform::testing;

constexpr const char* kGet = "/orvo.fakeplatform.testing.EchoService/Get";

class ResponderTest : public ::testing::Test {
 protected:
  // The log lives only for this call; tests read the file afterwards from LogPath().
  Answer Respond(const std::string& scenario_json, const Call& call) {
    CallLog log(LogPath());
    Responder responder(ParseScenario(scenario_json), log);
    return responder.Respond(call);
  }
  std::filesystem::path LogPath() const { return directory_ / "calls.jsonl"; }

  // Produces wire bytes with field id set, for example GetRequest("a").
  static std::string GetRequest(const std::string& id) {
    echo::EchoServiceGetRequest request;
    request.set_id(id);
    return request.SerializeAsString();
  }

 private:
  testing_support::ScratchDir directory_;
};

// Each case runs one Get call with the listed authorization values against a scenario. "{}"
// requires a bearer token but fixes none, so any non-empty token passes.
TEST_F(ResponderTest, ChecksTheBearerToken) {
  struct Case {
    std::string scenario;
    std::vector<std::string> authorization;
    ::grpc::StatusCode code;
    std::string message;
  };
  // With bearer_token set, only the exact token passes; "s3cret2" differs by one trailing
  // character and is refused.
  const std::string exact = R"({"bearer_token": "s3cret"})";
  const Case cases[] = {
      {"{}", {"Bearer anything"}, ::grpc::OK, ""},
      {"{}", {"bearer anything"}, ::grpc::OK, ""},
      {"{}", {}, ::grpc::UNAUTHENTICATED, "missing bearer token"},
      {"{}",
       {"Basic dXNlcjpwYXNz"},
       ::grpc::UNAUTHENTICATED,
       "authorization is not a bearer token"},
      {"{}", {"Bearer "}, ::grpc::UNAUTHENTICATED, "authorization is not a bearer token"},
      {"{}",
       {"Bearer a", "Bearer b"},
       ::grpc::UNAUTHENTICATED,
       "more than one authorization value"},
      {exact, {"Bearer s3cret"}, ::grpc::OK, ""},
      {exact, {"Bearer s3cret2"}, ::grpc::UNAUTHENTICATED, "invalid bearer token"},
      {R"({"require_bearer": false})", {}, ::grpc::OK, ""},
  };
  for (const Case& c : cases) {
    // The request itself is valid, so only the token decides the outcome.
    Call call{.method = kGet, .metadata = {}, .request = GetRequest("a")};
    for (const std::string& value : c.authorization)
      call.metadata.emplace_back("authorization", value);
    Answer answer = Respond(c.scenario, call);
    EXPECT_EQ(answer.status.error_code(), c.code)
        << c.scenario << " " << ::testing::PrintToString(c.authorization);
    EXPECT_EQ(answer.status.error_message(), c.message);
    // Get has no scenario entry here, so an accepted call gets the single empty unary message and
    // a refused one gets none.
    EXPECT_EQ(answer.messages.size(), c.code == ::grpc::OK ? 1u : 0u);
  }
}

// Checks the full record: repeated keys joined, the "-bin" value in base64, the request both
// decoded and as base64 wire bytes, and the answered code.
TEST_F(ResponderTest, RecordsTheCallAsReceived) {
  Call call{.method = kGet,
            .metadata = {{"authorization", "Bearer t"},
                         {"x-trace", "one"},
                         {"x-trace", "two"},
                         {"x-blob-bin", std::string("\x00\xff", 2)}},
            .request = GetRequest("inst-1")};
  // The token passes, so the call reaches the scenario's entry and is recorded with its error
  // code.
  Respond(
      R"({"methods": {"/orvo.fakeplatform.testing.EchoService/Get": {"error": {"code": "NOT_FOUND"}}}})",
      call);
  std::vector<nlohmann::json> calls = testing_support::ReadJsonLines(LogPath());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], nlohmann::json::parse(R"({
    "method": "/orvo.fakeplatform.testing.EchoService/Get",
    "metadata": {"authorization": "Bearer t", "x-trace": "one, two", "x-blob-bin": "AP8="},
    "request": {"id": "inst-1"},
    "request_base64": "CgZpbnN0LTE=",
    "code": "NOT_FOUND"})"));
}

// Each refusal must still leave exactly one record, holding the method and whatever of the request
// could be recorded.
TEST_F(ResponderTest, RefusesWhatItCannotServeAndStillRecordsIt) {
  struct Case {
    Call call;
    ::grpc::StatusCode code;
    std::string message;
    nlohmann::json request;
    nlohmann::json request_base64;
  };
  // An unknown method is not decoded, so request stays null while request_base64 holds the bytes.
  // An empty request gives "". Bytes that do not parse give INVALID_ARGUMENT. No request at all
  // leaves both fields null and gives INTERNAL.
  const Case cases[] = {
      {{.method = "/orvo.fakeplatform.testing.EchoService/Nope",
        .metadata = {},
        .request = "\x0a\x01x"},
       ::grpc::UNIMPLEMENTED,
       "unknown method /orvo.fakeplatform.testing.EchoService/Nope",
       nullptr,
       "CgF4"},
      {{.method = "/no.Such/Method", .metadata = {}, .request = ""},
       ::grpc::UNIMPLEMENTED,
       "unknown method /no.Such/Method",
       nullptr,
       ""},
      {{.method = kGet, .metadata = {}, .request = "\xff\xff"},
       ::grpc::INVALID_ARGUMENT,
       "cannot parse request as orvo.fakeplatform.testing.EchoServiceGetRequest",
       nullptr,
       "//8="},
      {{.method = kGet, .metadata = {}, .request = std::nullopt},
       ::grpc::INTERNAL,
       "no request message",
       nullptr,
       nullptr},
  };
  for (const Case& c : cases) {
    // No bearer token on these calls: the method and the request are judged first.
    Answer answer = Respond("{}", c.call);
    EXPECT_EQ(answer.status.error_code(), c.code) << c.call.method;
    EXPECT_EQ(answer.status.error_message(), c.message);
    EXPECT_TRUE(answer.messages.empty());
    // Each case's fresh log is expected to hold only that case's one record.
    std::vector<nlohmann::json> calls = testing_support::ReadJsonLines(LogPath());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["method"], c.call.method);
    EXPECT_EQ(calls[0]["request"], c.request);
    EXPECT_EQ(calls[0]["request_base64"], c.request_base64);
  }
}

// An empty request parses as an empty message, so the call reaches the fallback: one empty message
// for unary Get, none for streaming Watch.
TEST_F(ResponderTest, AMethodWithoutEntryAnswersAnEmptyResponse) {
  Answer unary =
      Respond(R"({"require_bearer": false})", {.method = kGet, .metadata = {}, .request = ""});
  ASSERT_EQ(unary.messages.size(), 1u);
  EXPECT_EQ(unary.messages[0], "");
  EXPECT_TRUE(unary.status.ok());

  Answer stream = Respond(
      R"({"require_bearer": false})",
      {.method = "/orvo.fakeplatform.testing.EchoService/Watch", .metadata = {}, .request = ""});
  EXPECT_TRUE(stream.messages.empty());
  EXPECT_TRUE(stream.status.ok());
}

// Four calls over three answers take indexes 0, 1, 2 and 2; errors are collected by their constant
// name.
TEST_F(ResponderTest, AListOfAnswersIsGivenInTurnTheLastRepeating) {
  CallLog log(LogPath());
  Responder responder(ParseScenario(std::string(R"({"require_bearer": false, "methods": {")") +
                                    kGet + R"(": [{"response": {"item": {"id": "first"}}},
                                       {"error": {"code": "NOT_FOUND"}},
                                       {"response": {"item": {"id": "last"}}}]}})"),
                      log);
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    Answer answer = responder.Respond({.method = kGet, .metadata = {}, .request = GetRequest("x")});
    echo::EchoServiceGetResponse response;
    if (!answer.status.ok()) {
      seen.push_back(rpc::CodeConstant(answer.status.error_code()));
    } else if (response.ParseFromString(answer.messages.at(0))) {
      seen.push_back(response.item().id());
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "NOT_FOUND", "last", "last"}));
}

// The "b" entry moves to the request answers, leaving [first, last] in turn. The three "a" calls
// take turns 0, 1 and 2 (the last clamped to "last"), and "b" takes no turn.
TEST_F(ResponderTest, AnAnswerForOneRequestGoesToItsCallsOnly) {
  CallLog log(LogPath());
  Responder responder(ParseScenario(std::string(R"({"require_bearer": false, "methods": {")") +
                                    kGet + R"(": [{"response": {"item": {"id": "first"}}},
                                       {"request": {"id": "b"}, "response": {"item": {"id": "for-b"}}},
                                       {"response": {"item": {"id": "last"}}}]}})"),
                      log);
  std::vector<std::string> seen;
  for (const char* id : {"a", "b", "a", "b", "a"}) {
    Answer answer = responder.Respond({.method = kGet, .metadata = {}, .request = GetRequest(id)});
    echo::EchoServiceGetResponse response;
    // Every answer here is a response, never an error, so each call yields one message to parse.
    ASSERT_TRUE(response.ParseFromString(answer.messages.at(0)));
    seen.push_back(response.item().id());
  }
  // The calls for "b" take no turn of the others.
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "for-b", "last", "for-b", "last"}));
}

}  // namespace
}  // namespace orvo::fakeplatform
