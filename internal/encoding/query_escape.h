// Percent-encoding of a query's keys and values.
#pragma once

#include <string>

namespace orvo::encoding {

// Percent-encoding of everything but letters, digits and "-._~"; a blank becomes "+".
std::string QueryEscape(const std::string& text);

}  // namespace orvo::encoding
