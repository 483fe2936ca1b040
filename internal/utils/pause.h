// Waits that a stop token cuts short, for loops that try again after a while.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

namespace orvo::utils {

// Sleeps for `pause` unless `stop` ends it first; false then.
bool Pause(std::chrono::milliseconds pause, std::stop_token stop);

// Calls `attempt` until it returns true, with `pause` between the tries: true then, false once
// `stop` is requested.
bool RetryUntil(std::stop_token stop, std::chrono::milliseconds pause,
                const std::function<bool()>& attempt);

}  // namespace orvo::utils
