// The Query protocol (STS): POST "/" with Action, Version and the input as form fields; the
// answer is XML.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/aws/client.h"
#include "internal/aws/xml.h"

namespace orvo::aws {

// The answer's root element ("<Operation>Response"). Errors as Client::Call, and orvo::Error
// "<service> <operation>: malformed answer" for a body that is no XML.
XmlElement CallQuery(const Client& client, std::string_view operation,
                     const std::vector<std::pair<std::string, std::string>>& params);

}  // namespace orvo::aws
