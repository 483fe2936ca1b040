/*
 * Runs the fake platform end to end through Harness, using real gRPC stubs of the echo test
 * service over TLS. Each test checks what the client receives and what fake.Calls() returns: the
 * call log's records as JSON objects with method, metadata, request and code. Together the tests
 * cover unary and streamed answers, answers in turn, hanging, pauses, refusal without a bearer
 * token, unknown methods, an untrusted certificate authority and many concurrent calls.
 */
#include "testing/fakeplatform/server.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "testing/fakeplatform/harness.h"
#include "testing/fakeplatform/testdata/echo.grpc.pb.h"

namespace orvo::fakeplatform {
namespace {

namespace echo = orvo::fakeplatform::testing;

// Shared scenario: Get answers with one item, and Watch streams two chunks (output in base64) and
// then ends ABORTED.
constexpr const char* kScenario = R"({
  "methods": {
    "/orvo.fakeplatform.testing.EchoService/Get": {"response": {"item": {"id": "a1", "name": "first"}}},
    "/orvo.fakeplatform.testing.EchoService/Watch": {
      "stream": [{"output": "b25l"}, {"output": "dHdv"}], "error": {"code": "ABORTED", "message": "exit 2"}}
  }})";

echo::EchoServiceGetRequest GetRequest(const std::string& id) {
  echo::EchoServiceGetRequest request;
  request.set_id(id);
  return request;
}

// Harness's default channel sends the bearer token "test-token", which the log shows as an
// authorization header.
TEST(Server, AnswersOverTlsAndRecordsTheBearerToken) {
  Harness fake(kScenario);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  echo::EchoServiceGetResponse response;
  ::grpc::Status status = stub->Get(&context, GetRequest("a1"), &response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(response.item().name(), "first");

  // The log holds the request decoded to JSON and the status code by name.
  std::vector<nlohmann::json> calls = fake.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["method"], "/orvo.fakeplatform.testing.EchoService/Get");
  EXPECT_EQ(calls[0]["metadata"]["authorization"], "Bearer test-token");
  EXPECT_EQ(calls[0]["request"], nlohmann::json::parse(R"({"id": "a1"})"));
  EXPECT_EQ(calls[0]["code"], "OK");
}

// A list answers call after call, its last answer again once used up; a hanging call ends only
// when its client cancels it.
TEST(Server, AnswersInTurnAndHangsUntilCancelled) {
  // Get has a list of two answers, an error and then a response; Search hangs.
  Harness fake(R"({"methods": {
    "/orvo.fakeplatform.testing.EchoService/Get": [
      {"error": {"code": "ALREADY_EXISTS", "message": "first"}},
      {"response": {"item": {"name": "second"}}}],
    "/orvo.fakeplatform.testing.EchoService/Search": {"hang": true}
  }})");
  auto stub = echo::EchoService::NewStub(fake.Channel());
  std::vector<std::string> seen;
  // Three calls against a list of two answers, so the third call repeats the last answer; for a
  // failed call the error's message stands in for the name.
  for (int call = 0; call < 3; ++call) {
    ::grpc::ClientContext context;
    echo::EchoServiceGetResponse response;
    ::grpc::Status status = stub->Get(&context, GetRequest("a1"), &response);
    seen.push_back(status.ok() ? response.item().name() : status.error_message());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "second"}));

  ::grpc::ClientContext context;
  echo::EchoServiceSearchResponse response;
  // The cancel comes from another thread after 200 ms because Search blocks until then; without it
  // the call would never return.
  std::thread cancel([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    context.TryCancel();
  });
  ::grpc::Status status = stub->Search(&context, echo::EchoServiceSearchRequest(), &response);
  cancel.join();
  // The client sees CANCELLED for the call it cancelled itself.
  EXPECT_EQ(status.error_code(), ::grpc::CANCELLED);
}

TEST(Server, RefusesACallWithoutBearerToken) {
  Harness fake(kScenario);
  // A channel that sends no token at all.
  auto stub = echo::EchoService::NewStub(fake.Channel(std::nullopt));
  ::grpc::ClientContext context;
  echo::EchoServiceGetResponse response;
  ::grpc::Status status = stub->Get(&context, GetRequest("a1"), &response);
  // The fake refuses the call, yet still logs it with its code and without an authorization key.
  EXPECT_EQ(status.error_code(), ::grpc::UNAUTHENTICATED);
  EXPECT_EQ(status.error_message(), "missing bearer token");
  ASSERT_EQ(fake.Calls().size(), 1u);
  EXPECT_FALSE(fake.Calls()[0]["metadata"].contains("authorization"));
  EXPECT_EQ(fake.Calls()[0]["code"], "UNAUTHENTICATED");
}

// The chunks arrive in order, and the scenario's error reaches the client only after the last one.
TEST(Server, StreamsTheScenarioMessagesThenItsStatus) {
  Harness fake(kScenario);
  auto stub = echo::EchoService::NewStub(fake.Channel());
  ::grpc::ClientContext context;
  echo::EchoServiceWatchRequest request;
  request.set_id("a1");
  auto reader = stub->Watch(&context, request);
  std::string output;
  // Reads until the stream ends, joining the decoded output fields.
  for (echo::EchoServiceWatchResponse chunk; reader->Read(&chunk);) output += chunk.output();
  ::grpc::Status status = reader->Finish();
  EXPECT_EQ(output, "onetwo");
  EXPECT_EQ(status.error_code(), ::grpc::ABORTED);
  EXPECT_EQ(status.error_message(), "exit 2");
}

TEST(Server, PausesBetweenStreamedMessages) {
  // pause_ms puts 200 ms between each pair of the three chunks.
  Harness fake(R"({"methods": {"/orvo.fakeplatform.testing.EchoService/Watch": {
      "stream": [{"output": "b25l"}, {"output": "dHdv"}, {"output": "dGhyZWU="}],
      "pause_ms": 200}}})");
  auto stub = echo::EchoService::NewStub(fake.Channel());
  echo::EchoServiceWatchRequest request;
  {
    ::grpc::ClientContext context;
    auto reader = stub->Watch(&context, request);
    std::string output;
    for (echo::EchoServiceWatchResponse chunk; reader->Read(&chunk);) output += chunk.output();
    EXPECT_EQ(output, "onetwothree");
    // A stream whose entry has no "error" ends OK.
    EXPECT_TRUE(reader->Finish().ok());
  }
  // The second message is held back while the client reads the first, so a client that leaves
  // then never gets it; the server ends that call without waiting for the rest.
  ::grpc::ClientContext context;
  auto reader = stub->Watch(&context, request);
  echo::EchoServiceWatchResponse chunk;
  ASSERT_TRUE(reader->Read(&chunk));
  EXPECT_EQ(chunk.output(), "one");
  // Cancels while the server pauses before the second chunk.
  context.TryCancel();
  // No further chunk arrives after the cancel.
  EXPECT_FALSE(reader->Read(&chunk));
  EXPECT_EQ(reader->Finish().error_code(), ::grpc::CANCELLED);
}

TEST(Server, AnswersAnUnknownMethodWithUnimplemented) {
  Harness fake("{}");
  // A method that no linked service has, sent as raw bytes because no stub exists for it.
  RawReply reply = RawUnaryCall(fake.Channel(), "/corvana.nowhere.Service/Call", "");
  EXPECT_EQ(reply.status.error_code(), ::grpc::UNIMPLEMENTED);
  EXPECT_EQ(reply.status.error_message(), "unknown method /corvana.nowhere.Service/Call");
  // The refused call is still recorded under its method path.
  ASSERT_EQ(fake.Calls().size(), 1u);
  EXPECT_EQ(fake.Calls()[0]["method"], "/corvana.nowhere.Service/Call");
}

// Certificates from a separate test authority, so the client does not trust the fake's
// certificate.
TEST(Server, IsNotReachedByAClientThatDoesNotTrustItsAuthority) {
  Harness fake("{}");
  certs::TestCertificates stranger = certs::MakeTestCertificates();
  auto stub = echo::EchoService::NewStub(TlsChannel(fake.port(), stranger.ca_pem, "test-token"));
  ::grpc::ClientContext context;
  echo::EchoServiceGetResponse response;
  // The TLS handshake fails, so the client sees UNAVAILABLE and the fake records no call.
  EXPECT_EQ(stub->Get(&context, GetRequest("a1"), &response).error_code(), ::grpc::UNAVAILABLE);
  EXPECT_TRUE(fake.Calls().empty());
}

TEST(Server, RecordsConcurrentCallsWhole) {
  Harness fake(kScenario);
  // All threads share one channel, so their calls run on it at the same time.
  auto channel = fake.Channel();
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 20;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto stub = echo::EchoService::NewStub(channel);
      for (int i = 0; i < kCallsEach; ++i) {
        ::grpc::ClientContext context;
        echo::EchoServiceGetResponse response;
        // The id "t-i" differs for every call, 80 in all.
        std::string id = std::to_string(t) + "-" + std::to_string(i);
        if (!stub->Get(&context, GetRequest(id), &response).ok()) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  std::vector<nlohmann::json> calls = fake.Calls();
  // 4 threads times 20 calls gives 80 records.
  ASSERT_EQ(calls.size(), static_cast<size_t>(kThreads * kCallsEach));
  std::set<std::string> ids;
  for (const nlohmann::json& call : calls) ids.insert(call["request"]["id"].get<std::string>());
  // Eighty distinct ids means no record was lost or merged with another.
  EXPECT_EQ(ids.size(), calls.size());
}

}  // namespace
}  // namespace orvo::fakeplatform
