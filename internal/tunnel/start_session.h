// Starting a port-forwarding session through an outpost's bastion host.
#pragma once

#include <string>

#include "internal/aws/ssm.h"
#include "internal/tunnel/session/description.h"

namespace orvo::tunnel {

using session::SessionDescription;

// The bastion host's instance identifier, read from the SSM parameter "/bastion/instance-id" of
// the account and region `ssm` was made for. The call's error propagates unchanged.
std::string GetBastionInstanceID(const aws::Ssm& ssm);

// Starts a session of "AWS-StartPortForwardingSessionToRemoteHost" on the bastion host that
// forwards `local_port` to `host`:`remote_port` (ports in decimal). Errors propagate unchanged.
SessionDescription InitiateSession(const aws::Ssm& ssm, const std::string& host,
                                   const std::string& remote_port, const std::string& local_port);

}  // namespace orvo::tunnel
