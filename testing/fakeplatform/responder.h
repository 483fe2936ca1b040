// Decides and records the answer to one call; the server around it only moves bytes.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/fakeplatform/call_log.h"
#include "testing/fakeplatform/scenario.h"

namespace orvo::fakeplatform {

struct Call {
  std::string method;                                         // wire path
  std::vector<std::pair<std::string, std::string>> metadata;  // as received, keys lower case
  std::optional<std::string> request;                         // absent when none was sent
  std::string authority = {};  // the :authority the call named; recorded when not empty
};

class Responder {
 public:
  // `log` must outlive the responder.
  Responder(Scenario scenario, CallLog& log) : scenario_(std::move(scenario)), log_(log) {}

  // Writes the call's record and gives the answer: UNIMPLEMENTED for a method that is not
  // linked in, UNAUTHENTICATED for a call without the required bearer token, INVALID_ARGUMENT
  // for a request that does not parse, else the scenario's answer (the one for this very
  // request first, an empty response when it has none; a list of answers in turn counts the
  // calls that reach it). Safe from several threads.
  Answer Respond(const Call& call);

 private:
  // The scenario's answer to the method's next call.
  const Answer& NextAnswer(const std::vector<Answer>& answers, const std::string& method);

  Scenario scenario_;
  CallLog& log_;
  std::mutex turns_mutex_;
  std::map<std::string, size_t> turns_;  // calls answered so far, by wire path
};

}  // namespace orvo::fakeplatform
