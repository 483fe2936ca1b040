// What the session client needs of a port-forwarding session the cloud started.
#pragma once

#include <string>

namespace orvo::tunnel::session {

// The token value is a secret. The data channel is not part of it: the session client opens one
// when it runs the session.
struct SessionDescription {
  std::string session_id;
  std::string stream_url;
  std::string token_value;
  std::string client_id;  // a random version 4 UUID
  std::string target;     // the bastion instance
};

}  // namespace orvo::tunnel::session
