/*
 * Reads a scenario from JSON and checks it against the methods linked into the process. Every
 * answer is encoded into wire messages and a status at load time, so the responder only copies
 * bytes. For each method path, ParseAnswers sends entries with "request" to request_answers,
 * storing the request in the form the codec prints, and keeps the others, in order, in answers.
 * Any unknown key, unknown method or misshapen value throws, and each stage runs inside Step under
 * a label such as "scenario", the method path or "request".
 */
#include "testing/fakeplatform/scenario.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "internal/error.h"
#include "internal/rpc/status_error.h"
#include "testing/fakeplatform/codec.h"
#include "testing/fakeplatform/methods.h"

namespace orvo::fakeplatform {
namespace {

using nlohmann::json;

void CheckKeys(const json& object, std::initializer_list<std::string_view> known,
               const std::string& where) {
  // An empty `where` marks the top level, so its messages carry no prefix.
  std::string prefix = where.empty() ? "" : where + ": ";
  if (!object.is_object()) throw Error(prefix + "not an object");
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      throw Error(prefix + "unknown key \"" + key + "\"");
    }
  }
}

::grpc::StatusCode ParseCode(const json& code) {
  // Only failure codes are accepted: integers 1 to 16 (the non-OK gRPC codes) or a constant name
  // other than "OK"; 0, 17 or "OK" throw.
  if (code.is_number_integer()) {
    int number = code.get<int>();
    if (number >= 1 && number <= 16) return static_cast<::grpc::StatusCode>(number);
  } else if (code.is_string()) {
    auto named = rpc::CodeFromConstant(code.get<std::string>());
    if (named && *named != ::grpc::StatusCode::OK) return *named;
  }
  throw Error("error code " + code.dump() + " is no failure status code");
}

::grpc::Status ParseError(const json& error) {
  CheckKeys(error, {"code", "message"}, "error");
  if (!error.contains("code")) throw Error("error: code missing");
  // The message is optional and defaults to empty.
  std::string message = error.value("message", std::string());
  return ::grpc::Status(ParseCode(error.at("code")), message);
}

Answer ParseAnswer(const google::protobuf::MethodDescriptor& method, const json& entry) {
  CheckKeys(entry, {"request", "response", "stream", "error", "hang", "pause_ms"}, "answer");
  Answer answer;
  if (entry.value("hang", false)) {
    // A hanging answer may have only "request" beside "hang": {"hang": true, "request": {...}} has
    // 2 keys against a limit of 1 + 1, while adding "error" makes 3 and throws.
    if (entry.size() > 1 + entry.count("request")) throw Error("a hanging answer has nothing else");
    answer.hang = true;
    // This status is the one the responder logs for a hanging answer.
    answer.status = ::grpc::Status(::grpc::CANCELLED, "cancelled by the client");
    return answer;
  }
  const google::protobuf::Descriptor* type = method.output_type();
  // A streaming answer without "stream" sends no messages; each listed message is encoded with the
  // method's output type.
  if (method.server_streaming()) {
    if (entry.contains("response")) throw Error("a streaming method answers with \"stream\"");
    if (entry.contains("stream")) {
      const json& stream = entry.at("stream");
      if (!stream.is_array()) throw Error("stream: not a list");
      for (const json& message : stream)
        answer.messages.push_back(EncodeFromJson(type, message.dump()));
    }
    if (entry.contains("pause_ms")) {
      const json& pause = entry.at("pause_ms");
      // Only a non-negative integer passes; a fractional or negative value throws.
      if (!pause.is_number_unsigned()) throw Error("pause_ms: not a count of milliseconds");
      answer.pause = std::chrono::milliseconds(pause.get<int64_t>());
    }
  } else {
    if (entry.contains("stream") || entry.contains("pause_ms")) {
      throw Error("a unary method answers with \"response\"");
    }
    if (entry.contains("response") && entry.contains("error")) {
      throw Error("give either \"response\" or \"error\"");
    }
    // A unary answer without "error" always gets one message: the given response, or the empty
    // message when none is given.
    if (!entry.contains("error")) {
      answer.messages.push_back(
          EncodeFromJson(type, entry.value("response", json::object()).dump()));
    }
  }
  // For streams, the error follows the messages; for unary calls it is the only outcome.
  if (entry.contains("error")) answer.status = ParseError(entry.at("error"));
  return answer;
}

// The request as the codec prints it, so that it compares equal to a call's.
json CanonicalRequest(const google::protobuf::MethodDescriptor& method, const json& request) {
  const std::string bytes =
      Step("request", [&] { return EncodeFromJson(method.input_type(), request.dump()); });
  return json::parse(DecodeToJson(method.input_type(), bytes).value_or("{}"));
}

// One answer, or a non-empty list of answers in turn; those for one request go to
// `scenario.request_answers`.
void ParseAnswers(const std::string& path, const google::protobuf::MethodDescriptor& method,
                  const json& entry, Scenario& scenario) {
  // A single object counts as a one-element list; an empty list would leave no answer, so it is
  // refused.
  if (entry.is_array() && entry.empty()) throw Error("an empty list of answers");
  std::vector<Answer> in_turn;
  for (const json& each : entry.is_array() ? entry : json::array({entry})) {
    Answer answer = ParseAnswer(method, each);
    if (each.contains("request")) {
      scenario.request_answers[path].push_back(
          {CanonicalRequest(method, each.at("request")), std::move(answer)});
    } else {
      in_turn.push_back(std::move(answer));
    }
  }
  // Adding only a non-empty list keeps every entry in answers non-empty, which the responder's
  // turn clamp relies on.
  if (!in_turn.empty()) scenario.answers.emplace(path, std::move(in_turn));
}

}  // namespace

Scenario ParseScenario(std::string_view text) {
  return Step("scenario", [&] {
    json document = json::parse(text);
    CheckKeys(document, {"require_bearer", "bearer_token", "methods"}, "");
    Scenario scenario;
    // The bearer token is required unless the scenario turns it off.
    scenario.require_bearer = document.value("require_bearer", true);
    if (document.contains("bearer_token")) {
      // A non-string token makes the JSON library throw, which Step then reports.
      scenario.bearer_token = document.at("bearer_token").get<std::string>();
    }
    json methods = document.value("methods", json::object());
    if (!methods.is_object()) throw Error("methods: not an object");
    for (const auto& [path, entry] : methods.items()) {
      const google::protobuf::MethodDescriptor* method = FindMethod(path);
      // An unknown path fails at load time instead of answering UNIMPLEMENTED at call time.
      if (method == nullptr) throw Error("unknown method " + path);
      Step(path, [&] { ParseAnswers(path, *method, entry, scenario); });
    }
    return scenario;
  });
}

Scenario LoadScenario(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw Error("read scenario " + path.string() + ": cannot open");
  std::stringstream text;
  text << in.rdbuf();
  // Errors are labelled with the file's path, around those ParseScenario labels itself.
  return Step(path.string(), [&] { return ParseScenario(text.str()); });
}

}  // namespace orvo::fakeplatform
