// What the fake platform answers: a scenario, read from JSON.
//
//   {
//     "require_bearer": true,             optional, default true
//     "bearer_token": "token",            optional: the one token accepted
//     "methods": {                         keyed by wire path
//       "/pkg.Service/Get":    {"response": {...protocol-buffer JSON...}},
//       "/pkg.Service/Delete": {"error": {"code": "NOT_FOUND", "message": "no such thing"}},
//       "/pkg.Service/Watch":  {"stream": [{...}, {...}], "error": {...}},
//       "/pkg.Service/Tail":   {"stream": [{...}, {...}], "pause_ms": 500}
//     }
//   }
//
// A server-streaming method answers with "stream" (the messages, then the error if given, else
// OK), with "pause_ms" between consecutive messages and before the end when given; any other
// method with either "response" or "error". "code" is a status code's constant
// name or its number. A method without an entry answers an empty response (an empty stream).
#pragma once

#include <grpcpp/support/status.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::fakeplatform {

struct Answer {
  std::vector<std::string> messages;   // encoded responses, sent in order
  ::grpc::Status status;               // ends the call after the messages
  std::chrono::milliseconds pause{0};  // after each message, before the next one or the end
};

struct Scenario {
  bool require_bearer = true;
  std::optional<std::string> bearer_token;
  std::map<std::string, Answer, std::less<>> answers;  // by wire path
};

// Parses a scenario against the methods linked into this process. Throws orvo::Error naming the
// offending method or key, for unknown methods and keys too, so typos fail loudly.
Scenario ParseScenario(std::string_view json);
Scenario LoadScenario(const std::filesystem::path& path);

}  // namespace orvo::fakeplatform
