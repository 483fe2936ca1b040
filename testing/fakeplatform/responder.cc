/*
 * Turns one received call into a log record and an answer. Respond encodes the metadata and
 * request into the record, decodes the request through the codec, then picks the answer. The
 * checks run in a fixed order: unknown method, missing request, unparsable request, bearer token,
 * an answer for this exact request, the method's answers in turn, and finally an empty answer.
 * Only the per-method turn counters change after construction, and a mutex guards them, so
 * concurrent calls share one Responder.
 */
#include "testing/fakeplatform/responder.h"

#include <strings.h>

#include <algorithm>

#include "internal/encoding/base64.h"
#include "internal/rpc/status_error.h"
#include "testing/fakeplatform/codec.h"
#include "testing/fakeplatform/methods.h"

namespace orvo::fakeplatform {
namespace {

using nlohmann::ordered_json;

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Repeated keys join their values with ", "; binary ("-bin") values appear as base64.
ordered_json MetadataRecord(const Call& call) {
  ordered_json metadata = ordered_json::object();
  for (const auto& [key, raw] : call.metadata) {
    // Binary values are base64-encoded to fit a JSON string; for example, the bytes 00 FF are
    // recorded as "AP8=".
    std::string value = EndsWith(key, "-bin") ? encoding::Base64Encode(raw) : raw;
    if (metadata.contains(key)) {
      // A repeated key folds into one string, so x-trace values "one" and "two" become "one, two".
      metadata[key] = metadata[key].get<std::string>() + ", " + value;
    } else {
      metadata[key] = value;
    }
  }
  return metadata;
}

std::optional<::grpc::Status> RefuseBearer(const Scenario& scenario, const Call& call) {
  if (!scenario.require_bearer) return std::nullopt;
  std::vector<const std::string*> values;
  for (const auto& [key, value] : call.metadata) {
    if (key == "authorization") values.push_back(&value);
  }
  auto refuse = [](const char* why) { return ::grpc::Status(::grpc::UNAUTHENTICATED, why); };
  if (values.empty()) return refuse("missing bearer token");
  // Two authorization values are refused even if both are valid, rather than picking one.
  if (values.size() > 1) return refuse("more than one authorization value");
  constexpr std::string_view kScheme = "bearer ";
  const std::string& value = *values.front();
  // The scheme match ignores case, and some token must follow it, so "Bearer " alone is refused.
  if (value.size() <= kScheme.size() ||
      strncasecmp(value.c_str(), kScheme.data(), kScheme.size()) != 0) {
    return refuse("authorization is not a bearer token");
  }
  // Without a configured token, any non-empty token passes; with one, the comparison is exact and
  // case-sensitive.
  if (scenario.bearer_token && value.substr(kScheme.size()) != *scenario.bearer_token) {
    return refuse("invalid bearer token");
  }
  return std::nullopt;
}

Answer EmptyAnswer(const google::protobuf::MethodDescriptor& method) {
  Answer answer;
  // A unary call gets one zero-length message, which decodes as an empty response; a streaming
  // call gets no messages. Either way the status stays OK.
  if (!method.server_streaming()) answer.messages.emplace_back();  // an empty message: no bytes
  return answer;
}

// The scenario's answer to calls with this very request, if it has one.
const Answer* RequestAnswer(const Scenario& scenario, const std::string& method,
                            const ordered_json& request) {
  auto found = scenario.request_answers.find(method);
  if (found == scenario.request_answers.end()) return nullptr;
  // Dumping and reparsing converts the record's ordered_json into plain json, the type the
  // scenario stores, so the two values can be compared.
  const nlohmann::json plain = nlohmann::json::parse(request.dump());
  for (const Scenario::RequestAnswer& each : found->second) {
    if (each.request == plain) return &each.answer;
  }
  return nullptr;
}

Answer Refusal(::grpc::Status status) {
  return Answer{.messages = {}, .status = std::move(status)};
}

}  // namespace

const Answer& Responder::NextAnswer(const std::vector<Answer>& answers, const std::string& method) {
  std::lock_guard lock(turns_mutex_);
  // The turn is taken before incrementing. With three answers, calls one to four get indexes 0, 1,
  // 2 and 2, because min clamps to the last entry. Scenario lists are never empty, so size() - 1
  // cannot wrap.
  size_t turn = turns_[method]++;
  return answers[std::min(turn, answers.size() - 1)];
}

Answer Responder::Respond(const Call& call) {
  ordered_json record;
  record["method"] = call.method;
  record["metadata"] = MetadataRecord(call);
  if (!call.authority.empty()) record["authority"] = call.authority;
  // Null placeholders fix the record's key order, since ordered_json keeps insertion order; they
  // stay null when decoding is skipped or fails.
  record["request"] = nullptr;
  record["request_base64"] =
      call.request ? ordered_json(encoding::Base64Encode(*call.request)) : nullptr;

  const google::protobuf::MethodDescriptor* method = FindMethod(call.method);
  std::optional<std::string> request_json;
  if (method != nullptr && call.request) {
    request_json = DecodeToJson(method->input_type(), *call.request);
    if (request_json) record["request"] = ordered_json::parse(*request_json);
  }

  Answer answer;
  // Method and request are judged before the token, so an unknown method without a token still
  // reports UNIMPLEMENTED.
  if (method == nullptr) {
    answer = Refusal(::grpc::Status(::grpc::UNIMPLEMENTED, "unknown method " + call.method));
  } else if (!call.request) {
    answer = Refusal(::grpc::Status(::grpc::INTERNAL, "no request message"));
  } else if (!request_json) {
    answer = Refusal(::grpc::Status(
        ::grpc::INVALID_ARGUMENT, "cannot parse request as " + method->input_type()->full_name()));
  } else if (auto refused = RefuseBearer(scenario_, call)) {
    answer = Refusal(*refused);
  } else if (const Answer* matched = RequestAnswer(scenario_, call.method, record["request"])) {
    answer = *matched;
  } else if (auto found = scenario_.answers.find(call.method); found != scenario_.answers.end()) {
    answer = NextAnswer(found->second, call.method);
  } else {
    answer = EmptyAnswer(*method);
  }

  // The record carries the code actually answered; if writing the log fails, the caller gets
  // INTERNAL instead, and that refusal is not recorded.
  record["code"] = rpc::CodeConstant(answer.status.error_code());
  try {
    log_.Write(record);
  } catch (const std::exception& error) {
    return Refusal(::grpc::Status(::grpc::INTERNAL, error.what()));
  }
  return answer;
}

}  // namespace orvo::fakeplatform
