#include "internal/auth/credential_mask.h"

#include <gtest/gtest.h>

namespace orvo::auth {
namespace {

TEST(MaskCredentials, Cases) {
  struct Case {
    std::string text;
    std::string masked;
  };
  const Case cases[] = {
      // gRPC's metadata dump and its header trace.
      {"SEND_INITIAL_METADATA{:method: POST, authorization: Bearer eyJ.a-b_c.d~+/=, te: trailers}",
       "SEND_INITIAL_METADATA{:method: POST, authorization: Bearer [redacted], te: trailers}"},
      {"SEND_INITIAL_METADATA{te: trailers, authorization: Bearer tok}",
       "SEND_INITIAL_METADATA{te: trailers, authorization: Bearer [redacted]}"},
      {"HTTP:0:HDR:CLI:authorization: Bearer tok",
       "HTTP:0:HDR:CLI:authorization: Bearer [redacted]"},
      {"Authorization: bearer tok", "Authorization: bearer [redacted]"},
      {"AUTHORIZATION:Basic dXNlcjpwYXNz", "AUTHORIZATION:Basic [redacted]"},
      {"authorization: opaque-token}", "authorization: [redacted]}"},
      {"'authorization: Bearer tok'", "'authorization: Bearer [redacted]'"},
      {"[authorization: Bearer tok]", "[authorization: Bearer [redacted]]"},
      // A bearer token wherever it shows.
      {"token BEARER tok refused", "token BEARER [redacted] refused"},
      {"a Bearer  tok\tand Bearer two", "a Bearer  [redacted]\tand Bearer [redacted]"},
      // Wire dumps, before encryption and after.
      {"WRITE 0x2e3056d0: 73 74 6f 6b 00 'stok.'", "WRITE 0x2e3056d0: [redacted]"},
      {"READ 0x1f (peer=ipv4:127.0.0.1:1): 17 03 '..'",
       "READ 0x1f (peer=ipv4:127.0.0.1:1): [redacted]"},
      {"WRITE 0x2e31af60 (peer=ipv4:127.0.0.1:1)", "WRITE 0x2e31af60 (peer=ipv4:127.0.0.1:1)"},
      {"perform WRITE 0x1: 73", "perform WRITE 0x1: 73"},
      // Nothing to mask.
      {"", ""},
      {"authorization failed: access_denied", "authorization failed: access_denied"},
      {"unbearer tok", "unbearer tok"},
      {"authorization:", "authorization:"},
      {"W:0x1 CLIENT [ipv4:127.0.0.1:1] state IDLE -> WRITING",
       "W:0x1 CLIENT [ipv4:127.0.0.1:1] state IDLE -> WRITING"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskCredentials(c.text), c.masked) << c.text;
}

}  // namespace
}  // namespace orvo::auth
