/*
 * Wraps the SSM JSON-protocol operations on one Client. Each method builds a request object, sends
 * it through CallJson under the operation's name and picks fields out of the answer. Where a field
 * is required, an empty value is turned into an orvo::Error that names the operation through
 * client_.Describe.
 */
#include "internal/aws/ssm.h"

#include "internal/aws/json_protocol.h"
#include "internal/encoding/json.h"
#include "internal/error.h"

namespace orvo::aws {

std::string Ssm::GetParameter(const std::string& name, bool with_decryption) const {
  nlohmann::json answer =
      CallJson(client_, "GetParameter", {{"Name", name}, {"WithDecryption", with_decryption}});
  // The value sits one level down, inside the answer's Parameter object. An empty value is
  // rejected below rather than returned, so a caller never receives an empty parameter.
  std::string value = encoding::JsonString(encoding::JsonMember(answer, "Parameter"), "Value");
  if (value.empty()) throw Error(client_.Describe("GetParameter") + ": answer has no value");
  return value;
}

StartSessionOutput Ssm::StartSession(const StartSessionInput& input) const {
  nlohmann::json request = {{"Target", input.target},
                            {"DocumentName", input.document_name},
                            {"Parameters", input.parameters}};
  // Reason is left out of the request entirely when it is empty, instead of being sent as an empty
  // string.
  if (!input.reason.empty()) request["Reason"] = input.reason;
  nlohmann::json answer = CallJson(client_, "StartSession", request);
  StartSessionOutput output{encoding::JsonString(answer, "SessionId"),
                            encoding::JsonString(answer, "StreamUrl"),
                            encoding::JsonString(answer, "TokenValue")};
  // All three fields are needed to open the data channel, so a single empty field fails the whole
  // call.
  if (output.session_id.empty() || output.stream_url.empty() || output.token_value.empty()) {
    throw Error(client_.Describe("StartSession") +
                ": answer lacks the session's identifier, "
                "stream URL or token");
  }
  return output;
}

std::string Ssm::ResumeSession(const std::string& session_id) const {
  // There is no empty check here. An empty token is returned as it is, and the declaration reads
  // it as a timed-out session.
  return encoding::JsonString(CallJson(client_, "ResumeSession", {{"SessionId", session_id}}),
                              "TokenValue");
}

void Ssm::TerminateSession(const std::string& session_id) const {
  // The answer's content is not used by this method.
  CallJson(client_, "TerminateSession", {{"SessionId", session_id}});
}

}  // namespace orvo::aws
