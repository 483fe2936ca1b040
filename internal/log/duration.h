// Duration text in the form Go's time.Duration prints ("1h2m3.5s", "1.234ms", "350µs", "0s").
#pragma once

#include <chrono>
#include <string>

namespace orvo::log {

std::string FormatDuration(std::chrono::nanoseconds duration);

}  // namespace orvo::log
