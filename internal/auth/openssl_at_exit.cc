/*
 * Asks OpenSSL, at its first initialisation, to register no exit-time cleanup.
 */
#include "internal/auth/openssl_at_exit.h"

#include <openssl/crypto.h>

namespace orvo::auth {

void KeepOpenSslAtExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace orvo::auth
