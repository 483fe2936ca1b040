// Starting a port-forwarding session through an outpost's bastion host.
#pragma once

#include <string>

#include "internal/aws/ssm.h"

namespace orvo::utils {

// What the session client runs. The token value is a secret. The data channel is not part of
// it: the session client opens one when it runs the session.
struct SessionDescription {
  std::string session_id;
  std::string stream_url;
  std::string token_value;
  std::string client_id;  // a random version 4 UUID
  std::string target;     // the bastion instance
};

// The bastion host's instance identifier, read from the SSM parameter "/bastion/instance-id" of
// the account and region `ssm` was made for. The call's error propagates unchanged.
std::string GetBastionInstanceID(const aws::Ssm& ssm);

// Starts a session of "AWS-StartPortForwardingSessionToRemoteHost" on the bastion host that
// forwards `local_port` to `host`:`remote_port` (ports in decimal). Errors propagate unchanged.
SessionDescription InitiateSession(const aws::Ssm& ssm, const std::string& host,
                                   const std::string& remote_port, const std::string& local_port);

// A new random version 4 UUID in its 36-character form.
std::string NewUuid();

}  // namespace orvo::utils
