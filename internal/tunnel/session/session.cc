#include "internal/tunnel/session/session.h"

#include "internal/error.h"

namespace orvo::tunnel::session {

void Run(std::stop_token, const RunOptions&) { throw Error("data channel: not available yet"); }

}  // namespace orvo::tunnel::session
