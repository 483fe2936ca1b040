/*
 * Reads the bastion host's instance id from an SSM parameter, then starts a port-forwarding
 * session on that instance. It returns the service's session id, stream URL and token, together
 * with a freshly made client id and the target.
 */
#include "internal/tunnel/start_session.h"

#include "internal/utils/uuid.h"

namespace orvo::tunnel {

std::string GetBastionInstanceID(const aws::Ssm& ssm) {
  // false: the parameter is read without decryption.
  return ssm.GetParameter("/bastion/instance-id", false);
}

SessionDescription InitiateSession(const aws::Ssm& ssm, const std::string& host,
                                   const std::string& remote_port, const std::string& local_port) {
  std::string target = GetBastionInstanceID(ssm);
  aws::StartSessionOutput started = ssm.StartSession(aws::StartSessionInput{
      .target = target,
      .document_name = "AWS-StartPortForwardingSessionToRemoteHost",
      .parameters = {{"host", {host}},
                     {"portNumber", {remote_port}},
                     {"localPortNumber", {local_port}}},
      .reason = "orvo: Tunnel to " + host + ":" + remote_port,
  });
  // The client id comes from utils::NewUuid on every call, not from the service's answer.
  return SessionDescription{started.session_id, started.stream_url, started.token_value,
                            utils::NewUuid(), target};
}

}  // namespace orvo::tunnel
