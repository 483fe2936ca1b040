// OpenSSL still serves whatever runs during the process's exit. The case runs in a death test's
// own, freshly started process, where nothing has initialised OpenSSL yet.
#include "internal/auth/openssl_at_exit.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>

namespace orvo::auth {
namespace {

// Stands in for a gRPC thread that still hashes or encrypts while the process exits; exit
// handlers run in reverse order, so this one runs after any OpenSSL registers later.
void DigestAtExit() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = EVP_Digest("orvo", 4, digest, &length, EVP_sha256(), nullptr) == 1;
  _exit(ok ? 0 : 3);
}

TEST(OpenSslAtExitTest, StaysUsableWhileTheProcessExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(DigestAtExit);
        KeepOpenSslAtExit();
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvo::auth
