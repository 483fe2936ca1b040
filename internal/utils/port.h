// Finding a free local TCP port.
#pragma once

#include <string>

namespace orvo::utils {

// A TCP port on "localhost" that was free at the time of the call, as decimal text. The port is
// not held: the caller binds it later. Throws orvo::Error when no listener can be opened.
std::string GetFreePort();

}  // namespace orvo::utils
