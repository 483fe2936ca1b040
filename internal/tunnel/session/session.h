// The session client: runs a port-forwarding session that InitiateSession started, over the
// session's data channel (a TLS websocket to the stream address), until the session ends.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <stop_token>
#include <string>

#include "internal/tunnel/session/description.h"

namespace orvo::tunnel::session {

// Timings and limits of the channel; tests shorten them.
struct Tuning {
  std::chrono::milliseconds resend_check{100};
  std::chrono::milliseconds initial_rto{200};
  std::chrono::milliseconds max_rto{1000};
  int max_resends = 3000;  // of one message, then the session is given up
  std::chrono::milliseconds mux_keepalive{10000};
  std::chrono::milliseconds terminate_wait{1000};  // for the terminate flag's acknowledgement
  int reconnect_attempts = 5;
  // The first pause of the reconnect back-off (then up to twice as long, doubling each time).
  std::chrono::milliseconds reconnect_delay{100};
};

struct RunOptions {
  SessionDescription description;
  std::string local_port;       // decimal text, as given to the session
  std::ostream* out = nullptr;  // the session's lines; never null
  // A fresh token for a lost channel (SSM ResumeSession); empty: the session timed out.
  std::function<std::string()> resume;
  // Ends the session at the service (SSM TerminateSession), when the agent cannot be told.
  std::function<void()> terminate;
  // PEM authorities the stream address's certificate must chain to; empty: the system's store
  // (or the file SSL_CERT_FILE names).
  std::string ca_pem;
  Tuning tuning = {};
};

// Prints an empty line and "Starting session with SessionId: <id>", opens the data channel,
// completes the handshake and forwards local connections until the session ends: normally when
// `stop` is requested or when the service closes the channel. However it ends, the agent is sent
// the terminate flag while the websocket is open, `terminate` is called and the listener and the
// channel are closed. Throws orvo::Error when the channel cannot be opened or kept ("data channel
// lost repeatedly"), the handshake asks for what this client does not serve, the agent breaks the
// protocol, or the listener cannot be opened.
void Run(std::stop_token stop, const RunOptions& options);

}  // namespace orvo::tunnel::session
