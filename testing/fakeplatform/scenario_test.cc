/*
 * Tests ParseScenario and LoadScenario, which turn JSON text into a Scenario whose answers map
 * each full method path to a list of Answer values. Each Answer holds serialized reply messages, a
 * gRPC status and a pause. Replies are checked by parsing the stored bytes back into the echo test
 * messages, so the tests cover the parser's JSON-to-protobuf step end to end. Every refusal is an
 * orvo error whose text starts with "scenario: " and then names the place of the mistake, which
 * the table test matches by prefix.
 */
#include "testing/fakeplatform/scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/error.h"
#include "testing/fakeplatform/testdata/echo.pb.h"
#include "testing/matchers/error_text.h"

namespace orvo::fakeplatform {
namespace {

using ::orvo::testing_support::ThrowsErrorText;
using ::testing::StartsWith;

namespace echo = orvo::fakeplatform::testing;

// Full method paths serve as keys in "methods"; they must be methods of services linked into the
// test, here the echo test service.
constexpr const char* kGet = "/orvo.fakeplatform.testing.EchoService/Get";
constexpr const char* kSearch = "/orvo.fakeplatform.testing.EchoService/Search";
constexpr const char* kWatch = "/orvo.fakeplatform.testing.EchoService/Watch";

// One entry of each form: a unary response, a unary error given by numeric code, and a stream with
// its own error given by code name.
TEST(ParseScenario, ReadsEveryKindOfAnswer) {
  Scenario scenario = ParseScenario(R"({
    "bearer_token": "t0k",
    "methods": {
      "/orvo.fakeplatform.testing.EchoService/Get": {"response": {"item": {"id": "a1", "createdAt": "2024-05-01T10:00:00Z"}}},
      "/orvo.fakeplatform.testing.EchoService/Search": {"error": {"code": 5, "message": "gone"}},
      "/orvo.fakeplatform.testing.EchoService/Watch": {
        "stream": [{"output": "aGk="}, {}], "error": {"code": "ABORTED", "message": "exit 3"}}
    }})");
  // Giving a bearer token in the scenario still leaves require_bearer on.
  EXPECT_TRUE(scenario.require_bearer);
  EXPECT_EQ(scenario.bearer_token, "t0k");

  const Answer& get = scenario.answers.at(kGet)[0];
  ASSERT_EQ(get.messages.size(), 1u);
  echo::EchoServiceGetResponse response;
  // messages hold serialized bytes, not JSON, so the reply is read back through the protobuf
  // parser.
  ASSERT_TRUE(response.ParseFromString(get.messages[0]));
  EXPECT_EQ(response.item().id(), "a1");
  // createdAt, written as RFC 3339 text in the JSON, arrives as the Timestamp's seconds since the
  // Unix epoch.
  EXPECT_EQ(response.item().created_at().seconds(), 1714557600);
  // An entry with no "error" key leaves the status OK.
  EXPECT_TRUE(get.status.ok());

  const Answer& search = scenario.answers.at(kSearch)[0];
  // An error answer of a unary method carries no message at all.
  EXPECT_TRUE(search.messages.empty());
  // Numeric code 5 is gRPC NOT_FOUND.
  EXPECT_EQ(search.status.error_code(), ::grpc::NOT_FOUND);
  EXPECT_EQ(search.status.error_message(), "gone");

  const Answer& watch = scenario.answers.at(kWatch)[0];
  ASSERT_EQ(watch.messages.size(), 2u);
  echo::EchoServiceWatchResponse chunk;
  // bytes fields are written in base64 in the JSON and stored decoded.
  ASSERT_TRUE(chunk.ParseFromString(watch.messages[0]));
  EXPECT_EQ(chunk.output(), "hi");
  // The empty object in the stream becomes an empty serialized message, still kept as a chunk of
  // its own.
  EXPECT_EQ(watch.messages[1], "");
  EXPECT_EQ(watch.status.error_code(), ::grpc::ABORTED);
  // Without pause_ms the pause is zero; the second scenario shows that pause_ms 250 becomes 250
  // milliseconds.
  EXPECT_EQ(watch.pause.count(), 0);
  EXPECT_EQ(ParseScenario(std::string(R"({"methods": {")") + kWatch +
                          R"(": {"stream": [], "pause_ms": 250}}})")
                .answers.at(kWatch)[0]
                .pause.count(),
            250);
}

// An empty scenario demands a bearer token but accepts any token value, and has no answers.
TEST(ParseScenario, DefaultsRequireABearerTokenOfAnyValue) {
  Scenario scenario = ParseScenario("{}");
  EXPECT_TRUE(scenario.require_bearer);
  // bearer_token is unset rather than holding a value, which is what lets any token pass.
  EXPECT_FALSE(scenario.bearer_token);
  EXPECT_TRUE(scenario.answers.empty());
  EXPECT_FALSE(ParseScenario(R"({"require_bearer": false})").require_bearer);
}

// A unary entry with no keys answers with one empty message, the default response message.
TEST(ParseScenario, AnUnaryEntryWithoutResponseAnswersAnEmptyMessage) {
  Scenario scenario = ParseScenario(std::string(R"({"methods": {")") + kGet + R"(": {}}})");
  ASSERT_EQ(scenario.answers.at(kGet)[0].messages.size(), 1u);
  EXPECT_EQ(scenario.answers.at(kGet)[0].messages[0], "");
}

// Each case pairs bad JSON with the start of the expected error text; after "scenario: " comes the
// method path and then the key inside it.
TEST(ParseScenario, RefusesMistakesWithTheirPlace) {
  struct Case {
    std::string json;
    std::string error;
  };
  // Builds a scenario of one method entry; answer is pasted in raw, so it can be an object, a list
  // or any other JSON value.
  auto entry = [](const char* path, const char* answer) {
    return std::string(R"({"methods": {")") + path + "\": " + answer + "}}";
  };
  // Code 0 and "OK" are refused because an error must be a failure, and 17 lies past the last gRPC
  // code. Lower-case code names are refused, and a path without its leading slash counts as
  // unknown. pause_ms alone on a unary method draws the unary-shape error.
  const Case cases[] = {
      {"not json", "scenario: [json.exception.parse_error"},
      {R"({"method": {}})", "scenario: unknown key \"method\""},
      {R"({"methods": []})", "scenario: methods: not an object"},
      {entry("/orvo.fakeplatform.testing.EchoService/Nope", "{}"),
       "scenario: unknown method /orvo.fakeplatform.testing.EchoService/Nope"},
      {entry("orvo.fakeplatform.testing.EchoService/Get", "{}"),
       "scenario: unknown method orvo.fakeplatform.testing.EchoService/Get"},
      {entry(kGet, R"({"respons": {}})"),
       std::string("scenario: ") + kGet + ": answer: unknown key \"respons\""},
      {entry(kGet, R"({"response": {"colour": 1}})"),
       std::string("scenario: ") + kGet +
           ": invalid orvo.fakeplatform.testing.EchoServiceGetResponse"},
      {entry(kGet, R"({"stream": []})"),
       std::string("scenario: ") + kGet + ": a unary method answers with \"response\""},
      {entry(kWatch, R"({"response": {}})"),
       std::string("scenario: ") + kWatch + ": a streaming method answers with \"stream\""},
      {entry(kGet, "[]"), std::string("scenario: ") + kGet + ": an empty list of answers"},
      {entry(kGet, R"([{"response": {}}, {"respons": {}}])"),
       std::string("scenario: ") + kGet + ": answer: unknown key \"respons\""},
      {entry(kGet, R"({"pause_ms": 5})"),
       std::string("scenario: ") + kGet + ": a unary method answers with \"response\""},
      {entry(kWatch, R"({"stream": [], "pause_ms": -1})"),
       std::string("scenario: ") + kWatch + ": pause_ms: not a count of milliseconds"},
      {entry(kWatch, R"({"stream": [], "pause_ms": "5"})"),
       std::string("scenario: ") + kWatch + ": pause_ms: not a count of milliseconds"},
      {entry(kWatch, R"({"stream": {}})"),
       std::string("scenario: ") + kWatch + ": stream: not a list"},
      {entry(kGet, R"({"response": {}, "error": {"code": 5}})"),
       std::string("scenario: ") + kGet + ": give either \"response\" or \"error\""},
      {entry(kGet, "[]"), std::string("scenario: ") + kGet + ": an empty list of answers"},
      {entry(kGet, R"([{}, {"respons": {}}])"),
       std::string("scenario: ") + kGet + ": answer: unknown key \"respons\""},
      {entry(kGet, R"({"hang": true, "response": {}})"),
       std::string("scenario: ") + kGet + ": a hanging answer has nothing else"},
      {entry(kGet, R"({"error": {"message": "x"}})"),
       std::string("scenario: ") + kGet + ": error: code missing"},
      {entry(kGet, R"({"error": {"code": "OK"}})"),
       std::string("scenario: ") + kGet + ": error code \"OK\" is no failure status code"},
      {entry(kGet, R"({"error": {"code": 0}})"),
       std::string("scenario: ") + kGet + ": error code 0 is no failure status code"},
      {entry(kGet, R"({"error": {"code": 17}})"),
       std::string("scenario: ") + kGet + ": error code 17 is no failure status code"},
      {entry(kGet, R"({"request": {"colour": 1}, "response": {}})"),
       std::string("scenario: ") + kGet + ": request: invalid orvo.fakeplatform.testing."},
      {entry(kGet, R"({"error": {"code": "not_found"}})"),
       std::string("scenario: ") + kGet + ": error code \"not_found\" is no failure status code"},
  };
  // StartsWith lets the JSON library's own message follow the prefix; streaming c.json names the
  // case that failed.
  for (const Case& c : cases) {
    EXPECT_THAT([&] { ParseScenario(c.json); }, ThrowsErrorText(StartsWith(c.error))) << c.json;
  }
}

// A file that cannot be opened is reported with the path it was given.
TEST(LoadScenario, NamesTheFile) {
  EXPECT_THAT([&] { LoadScenario("/nonexistent/scenario.json"); },
              ThrowsErrorText("read scenario /nonexistent/scenario.json: cannot open"));
}

}  // namespace
}  // namespace orvo::fakeplatform
