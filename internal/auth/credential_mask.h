// Masking credentials in text the tool does not write itself, such as gRPC's own log lines.
#pragma once

#include <string>
#include <string_view>

namespace orvo::auth {

// `text` with the credential of every "authorization" entry ("authorization: Bearer x", with or
// without a scheme, any case), of every "Bearer x" and the bytes of a traced wire dump
// ("WRITE 0x1f: 42 65 'Be'") replaced by "[redacted]". Safe to call from any thread, also while
// the process exits.
std::string MaskCredentials(std::string_view text);

}  // namespace orvo::auth
