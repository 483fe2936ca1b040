// The process environment, read in one place; the registry and the layers that read a variable
// of their own (the cloud configuration, the Docker endpoint, the terminal probe) come here.
#pragma once

#include <optional>
#include <string>

namespace orvo {

// The variable `name` of the process environment; nothing when it is unset (an empty value is
// returned as it is).
std::optional<std::string> ProcessEnv(const std::string& name);

// The certificate bundle that SSL_CERT_FILE names in place of the system's store, as OpenSSL
// reads it; nothing when the variable is unset or empty.
std::optional<std::string> CertFileOverride();

}  // namespace orvo
