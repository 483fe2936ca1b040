// What the fake platform answers: a scenario, read from JSON.
//
//   {
//     "require_bearer": true,             optional, default true
//     "bearer_token": "token",            optional: the one token accepted
//     "methods": {                         keyed by wire path
//       "/pkg.Service/Get":    {"response": {...protocol-buffer JSON...}},
//       "/pkg.Service/Delete": {"error": {"code": "NOT_FOUND", "message": "no such thing"}},
//       "/pkg.Service/Watch":  {"stream": [{...}, {...}], "error": {...}},
//       "/pkg.Service/Create": [{"error": {...}}, {"response": {}}],
//       "/pkg.Service/Wait":   {"hang": true},
//       "/pkg.Service/Tail":   {"stream": [{...}, {...}], "pause_ms": 500}
//     }
//   }
//
// A server-streaming method answers with "stream" (the messages, then the error if given, else
// OK), with "pause_ms" between consecutive messages and before the end when given; any other
// method with either "response" or "error". "code" is a status code's constant
// name or its number. A method without an entry answers an empty response (an empty stream).
// An entry may also be a list of such answers, given to the method's calls in turn, the last
// one to every further call:
//       "/pkg.Service/Search": [{"response": {...}}, {"response": {...}}]
// An answer with "request" (the request message as protocol-buffer JSON) goes only to the calls
// whose request equals that message, before any other; the answers without it serve the rest:
//       "/pkg.Service/Search": [{"request": {"text": "a"}, "response": {...}}, {"response": {...}}]
#pragma once

#include <grpcpp/support/status.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::fakeplatform {

struct Answer {
  std::vector<std::string> messages;   // encoded responses, sent in order
  ::grpc::Status status;               // ends the call after the messages
  std::chrono::milliseconds pause{0};  // after each message, before the next one or the end
  bool hang = false;                   // no answer; the call waits for the client to cancel
};

struct Scenario {
  bool require_bearer = true;
  std::optional<std::string> bearer_token;
  // By wire path: the answers of the first, second, ... call, the last repeating; never empty.
  std::map<std::string, std::vector<Answer>, std::less<>> answers;
  struct RequestAnswer {
    nlohmann::json request;  // as the codec prints the message
    Answer answer;
  };
  // By wire path: the answers of calls with one request, looked up before `answers`.
  std::map<std::string, std::vector<RequestAnswer>, std::less<>> request_answers;
};

// Parses a scenario against the methods linked into this process. Throws orvo::Error naming the
// offending method or key, for unknown methods and keys too, so typos fail loudly.
Scenario ParseScenario(std::string_view json);
Scenario LoadScenario(const std::filesystem::path& path);

}  // namespace orvo::fakeplatform
