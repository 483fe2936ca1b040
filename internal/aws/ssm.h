// SSM: parameters and the start of port-forwarding sessions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "internal/aws/client.h"

namespace orvo::aws {

struct StartSessionInput {
  std::string target;         // instance identifier
  std::string document_name;  // "AWS-StartPortForwardingSessionToRemoteHost"
  std::map<std::string, std::vector<std::string>> parameters;
  std::string reason;  // empty: not sent
};

// What the session client needs to open the data channel. The token value is a secret.
struct StartSessionOutput {
  std::string session_id;
  std::string stream_url;
  std::string token_value;
};

class Ssm {
 public:
  explicit Ssm(Config config) : client_(std::move(config), kSsm) {}

  // The parameter's value. An answer without one is an error.
  std::string GetParameter(const std::string& name, bool with_decryption) const;
  // An answer that lacks any of the three outputs is an error.
  StartSessionOutput StartSession(const StartSessionInput& input) const;
  // The session's new token after its data channel was lost; empty when the answer has none
  // (the session timed out). The token is a secret.
  std::string ResumeSession(const std::string& session_id) const;
  void TerminateSession(const std::string& session_id) const;

 private:
  Client client_;
};

}  // namespace orvo::aws
