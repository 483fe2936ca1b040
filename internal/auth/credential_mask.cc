#include "internal/auth/credential_mask.h"

#include <re2/re2.h>

namespace orvo::auth {

std::string MaskCredentials(std::string_view text) {
  // Never destroyed: gRPC's threads log through here while the process exits. A credential ends
  // where the metadata dumps end an entry or a value.
  static const RE2& credential =
      *new RE2(R"((?i)(authorization:\s*(?:[a-z][a-z0-9_-]*\s+)?|\bbearer\s+)[^\s,;}\]"']+)");
  // A traced wire dump: on a secured connection the bytes before encryption, which can split a
  // token from its "Bearer".
  static const RE2& dump = *new RE2(R"(^((?:READ|WRITE) 0x[0-9a-fA-F]+(?: \(peer=[^)]*\))?: ).+)");
  std::string masked(text);
  RE2::GlobalReplace(&masked, credential, R"(\1[redacted])");
  RE2::Replace(&masked, dump, R"(\1[redacted])");
  return masked;
}

}  // namespace orvo::auth
