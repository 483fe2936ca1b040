// Round trips through the fake platform over TLS.
#include "internal/rpc/call.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "internal/log/log.h"
#include "testing/fakeplatform/harness.h"
#include "testing/fakeplatform/testdata/echo.grpc.pb.h"
#include "testing/process/output.h"

namespace orvo::rpc {
namespace {

namespace echo = orvo::fakeplatform::testing;
using Stub = echo::EchoService::Stub;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Scenario for the fake: each full gRPC path maps to a canned response, or, for Watch, to a list
// of stream messages. Search answers two items with a totalCount of 7.
constexpr const char* kScenario = R"({
  "methods": {
    "/orvo.fakeplatform.testing.EchoService/Get": {"response": {"item": {"id": "a1", "name": "first"}}},
    "/orvo.fakeplatform.testing.EchoService/Search": {"response": {"items": [{"id": "a1"}, {"id": "b2"}], "totalCount": "7"}},
    "/orvo.fakeplatform.testing.EchoService/Watch": {"stream": [{"output": "b25l"}, {"output": "dHdv"}, {"output": "IQ=="}]}
  }})";

// Every method fails here; Watch still sends two messages before its ABORTED status, so output can
// be seen to arrive before the error.
constexpr const char* kFailing = R"({
  "methods": {
    "/orvo.fakeplatform.testing.EchoService/Get": {"error": {"code": "PERMISSION_DENIED", "message": "instance:Get denied"}},
    "/orvo.fakeplatform.testing.EchoService/Search": {"error": {"code": "NOT_FOUND", "message": "no items here"}},
    "/orvo.fakeplatform.testing.EchoService/Watch": {
      "stream": [{"output": "cGFydGlhbCA="}, {"output": "b3V0cHV0"}], "error": {"code": "ABORTED", "message": "command exited with 3"}}
  }})";

class CallTest : public ::testing::Test {
 protected:
  // Debug records go into records_ for the test; TearDown sets the logger back to Warn on stderr,
  // so it never keeps writing into records_ once the fixture is gone.
  void SetUp() override { log::Install(log::Level::kDebug, records_); }
  void TearDown() override { log::Install(log::Level::kWarn, std::cerr); }

  // The Debug records written so far, without colours.
  std::vector<std::string> Records() const {
    std::vector<std::string> lines;
    // PlainText strips the colour codes so that the regexes match the bare record text.
    std::istringstream in(testing_support::PlainText(records_.str()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static echo::EchoServiceGetRequest GetRequest() {
    echo::EchoServiceGetRequest request;
    request.set_id("a1");
    // A password field lets the tests show that the request reaches the server whole while the log
    // never sees its contents.
    request.set_password("hunter2");
    return request;
  }

  std::ostringstream records_;
};

// Time, level, message and attributes, with any Go-style duration.
std::string Record(const std::string& attributes_before, const std::string& attributes_after = "") {
  // The duration is matched loosely because it changes from run to run; attributes_after must
  // bring its own leading space.
  return "[0-9:]+ DBG gRPC call completed " + attributes_before + " duration=[^ ]+" +
         attributes_after;
}

TEST_F(CallTest, UnaryCallAnswersAndLogsWithoutTheRequest) {
  fakeplatform::Harness fake(kScenario);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  echo::EchoServiceGetResponse response = Call(*stub, &Stub::Get, context, GetRequest());
  EXPECT_EQ(response.item().name(), "first");
  EXPECT_THAT(Records(), ElementsAre(MatchesRegex(Record("method=EchoService.Get"))));
  // The secret is missing from the log but present in what the fake received, so it was sent and
  // only the record leaves it out.
  EXPECT_THAT(records_.str(), Not(HasSubstr("hunter2")));
  ASSERT_EQ(fake.Calls().size(), 1u);
  EXPECT_EQ(fake.Calls()[0]["request"]["password"], "hunter2");
}

TEST_F(CallTest, AMethodWithoutScenarioAnswersAnEmptyResponse) {
  // With an empty scenario the fake answers an unlisted method with an empty message rather than
  // an error status, so Call returns a default response.
  fakeplatform::Harness fake("{}");
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  echo::EchoServiceGetResponse response = Call(*stub, &Stub::Get, context, GetRequest());
  EXPECT_FALSE(response.has_item());
}

TEST_F(CallTest, SearchLogsTheResultCount) {
  fakeplatform::Harness fake(kScenario);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  echo::EchoServiceSearchResponse response =
      Call(*stub, &Stub::Search, context, echo::EchoServiceSearchRequest(),
           &echo::EchoServiceSearchResponse::items_size);
  // total_count is 7 while the logged result_count is 2: the count comes from the invocable passed
  // to Call, here items_size.
  EXPECT_EQ(response.total_count(), 7);
  EXPECT_THAT(Records(),
              ElementsAre(MatchesRegex(Record("method=EchoService.Search", " result_count=2"))));
}

TEST_F(CallTest, AFailureStatusPassesUpUnchangedAfterOneAttempt) {
  fakeplatform::Harness fake(kFailing);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  // Each case pairs a call with the status expected to pass through unchanged and the single
  // record it should leave.
  struct Case {
    std::function<void()> call;
    ::grpc::StatusCode code;
    std::string message;
    std::string record;
  };
  const Case cases[] = {
      {[&] {
         ::grpc::ClientContext context;
         Call(*stub, &Stub::Get, context, GetRequest());
       },
       ::grpc::PERMISSION_DENIED, "instance:Get denied", Record("method=EchoService.Get")},
      {[&] {
         ::grpc::ClientContext context;
         // A lambda instead of a member pointer, since Call takes anything invocable; on failure
         // it is not invoked and result_count logs 0.
         Call(*stub, &Stub::Search, context, echo::EchoServiceSearchRequest(),
              [](const echo::EchoServiceSearchResponse& r) { return r.items_size(); });
       },
       ::grpc::NOT_FOUND, "no items here", Record("method=EchoService.Search", " result_count=0")},
  };
  for (const Case& c : cases) {
    // Clearing the stream between cases keeps each case's single record apart from the previous
    // one.
    records_.str("");
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const StatusError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_EQ(error.message(), c.message);
      // what() uses CodeText, so PERMISSION_DENIED reads "PermissionDenied" in the text.
      EXPECT_EQ(std::string(error.what()),
                "rpc error: code = " + CodeText(c.code) + " desc = " + c.message);
    }
    EXPECT_THAT(Records(), ElementsAre(MatchesRegex(c.record)));
  }
  // Two cases and two calls at the fake: a failed call is never retried.
  EXPECT_EQ(fake.Calls().size(), 2u);
}

TEST_F(CallTest, ACallWithoutBearerTokenIsRefused) {
  fakeplatform::Harness fake(kScenario);
  // Passing nullopt gives a channel without a bearer token, which the fake refuses with
  // UNAUTHENTICATED.
  auto stub = echo::EchoService::NewStub(fake.Channel(std::nullopt));
  ::grpc::ClientContext context;
  try {
    Call(*stub, &Stub::Get, context, GetRequest());
    FAIL();
  } catch (const StatusError& error) {
    EXPECT_EQ(error.code(), ::grpc::UNAUTHENTICATED);
    EXPECT_STREQ(error.what(), "rpc error: code = Unauthenticated desc = missing bearer token");
  }
}

TEST_F(CallTest, ACancelledContextGivesCancelled) {
  fakeplatform::Harness fake(kScenario);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  // Cancelling before the call makes it fail with CANCELLED; the completion record is still
  // written.
  context.TryCancel();
  try {
    Call(*stub, &Stub::Get, context, GetRequest());
    FAIL();
  } catch (const StatusError& error) {
    EXPECT_EQ(error.code(), ::grpc::CANCELLED);
  }
  EXPECT_THAT(Records(), ElementsAre(MatchesRegex(Record("method=EchoService.Get"))));
}

TEST_F(CallTest, StreamHandsOnEveryMessageUntilTheEnd) {
  fakeplatform::Harness fake(kScenario);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  std::vector<std::string> chunks;
  echo::EchoServiceWatchRequest request;
  request.set_id("a1");
  // The fake keeps the request as JSON, and the check below compares it field by field with what
  // is set here.
  request.add_args("cache:clear");
  Stream(*stub, &Stub::Watch, context, request,
         [&](const echo::EchoServiceWatchResponse& chunk) { chunks.push_back(chunk.output()); });
  // The three stream messages arrive in order, one callback each.
  EXPECT_THAT(chunks, ElementsAre("one", "two", "!"));
  EXPECT_THAT(Records(), ElementsAre(MatchesRegex(Record("method=EchoService.Watch"))));
  ASSERT_EQ(fake.Calls().size(), 1u);
  EXPECT_EQ(fake.Calls()[0]["request"],
            nlohmann::json::parse(R"({"id": "a1", "args": ["cache:clear"]})"));
}

TEST_F(CallTest, StreamDeliversPartialOutputBeforeTheFailureStatus) {
  fakeplatform::Harness fake(kFailing);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  std::string output;
  try {
    Stream(*stub, &Stub::Watch, context, echo::EchoServiceWatchRequest(),
           [&](const echo::EchoServiceWatchResponse& chunk) { output += chunk.output(); });
    FAIL();
  } catch (const StatusError& error) {
    // Both chunks reached the callback before the ABORTED status was thrown.
    EXPECT_EQ(output, "partial output");
    EXPECT_EQ(error.code(), ::grpc::ABORTED);
    EXPECT_EQ(error.message(), "command exited with 3");
  }
  EXPECT_THAT(Records(), ElementsAre(MatchesRegex(Record("method=EchoService.Watch"))));
}

TEST_F(CallTest, StreamStopsWhenTheReceiverFails) {
  fakeplatform::Harness fake(kScenario);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  int received = 0;
  try {
    Stream(*stub, &Stub::Watch, context, echo::EchoServiceWatchRequest(),
           [&](const echo::EchoServiceWatchResponse&) {
             ++received;
             // Throwing on the first message makes Stream cancel the call, drain the reader and
             // rethrow this Error rather than a StatusError.
             throw Error("write output: broken pipe");
           });
    FAIL();
  } catch (const StatusError&) {
    FAIL() << "the receiver's error must pass up, not the cancelled status";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "write output: broken pipe");
  }
  // No message after the throwing one reaches the callback.
  EXPECT_EQ(received, 1);
  // Even the cancelled path writes exactly one completion record.
  EXPECT_THAT(Records(), ElementsAre(MatchesRegex(Record("method=EchoService.Watch"))));
}

}  // namespace
}  // namespace orvo::rpc
