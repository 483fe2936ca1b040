// What every TLS client connection of the tool does alike, whatever carries its bytes.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace orvo::tls {

// Makes `ssl` check the server's certificate for `host`, a name or an IP address, and name the
// host to the server for virtual hosting (names only: an address is never sent as a name).
void ExpectPeer(SSL* ssl, const std::string& host);

// The oldest error OpenSSL queued on this thread, as text, or the system's errno text when it
// queued none; the queue is emptied.
std::string ErrorText();

// Why the handshake of `ssl` failed: the certificate check's verdict when that failed, otherwise
// ErrorText().
std::string HandshakeFailure(SSL* ssl);

}  // namespace orvo::tls
