/*
 * Drives a client-side TLS session over two in-memory buffers instead of a socket: network bytes
 * go in through Feed, and whatever the session must send collects in the output buffer until
 * TakeOutput appends it to a caller's string. Handshake, Read and Write clear the OpenSSL error
 * queue first, tell "needs more input" apart from failure, and keep failure text in error_. After
 * Handshake or Write the caller must drain TakeOutput, send it, and feed the peer's answer before
 * retrying.
 */
#include "internal/tls/engine.h"

#include <openssl/err.h>

#include <algorithm>

#include "internal/error.h"
#include "internal/tls/peer.h"

namespace orvo::tls {

Engine::Engine(SSL_CTX* context, const std::string& host) {
  ssl_ = SSL_new(context);
  in_ = BIO_new(BIO_s_mem());
  out_ = BIO_new(BIO_s_mem());
  if (ssl_ == nullptr || in_ == nullptr || out_ == nullptr) {
    std::string text = ErrorText();
    BIO_free(in_);
    BIO_free(out_);
    SSL_free(ssl_);
    throw Error("tls: " + text);
  }
  // An empty memory BIO reports "retry" instead of end of file.
  BIO_set_mem_eof_return(in_, -1);
  // SSL_set_bio hands both buffers to ssl_, so the destructor frees only ssl_; the failure path
  // above frees them one by one because they are not yet attached.
  SSL_set_bio(ssl_, in_, out_);
  SSL_set_connect_state(ssl_);
  ExpectPeer(ssl_, host);
}

Engine::~Engine() { SSL_free(ssl_); }

Engine::Step Engine::Handshake() {
  ERR_clear_error();
  int result = SSL_do_handshake(ssl_);
  if (result == 1) return Step::kDone;
  int error = SSL_get_error(ssl_, result);
  if (error == SSL_ERROR_WANT_READ) return Step::kWantInput;
  error_ = HandshakeFailure(ssl_);
  return Step::kFailed;
}

bool Engine::Feed(const char* data, size_t size) {
  return size == 0 || BIO_write(in_, data, static_cast<int>(size)) == static_cast<int>(size);
}

long Engine::Read(char* out, size_t room) {
  ERR_clear_error();
  size_t read = 0;
  if (SSL_read_ex(ssl_, out, room, &read) == 1) return static_cast<long>(read);
  int error = SSL_get_error(ssl_, 0);
  if (error == SSL_ERROR_WANT_READ) return 0;
  error_ = error == SSL_ERROR_ZERO_RETURN ? "closed by the peer" : ErrorText();
  return -1;
}

bool Engine::Write(std::string_view plain) {
  ERR_clear_error();
  size_t written = 0;
  if (plain.empty()) return error_.empty();
  // Into a memory BIO a write never waits, so it takes everything at once.
  if (SSL_write_ex(ssl_, plain.data(), plain.size(), &written) == 1) return true;
  error_ = ErrorText();
  return false;
}

void Engine::Shutdown() {
  ERR_clear_error();
  SSL_shutdown(ssl_);
  ERR_clear_error();
}

void Engine::TakeOutput(std::string& out) {
  // Read out rather than reset: a reset clears the buffer's whole capacity every time.
  const size_t pending = BIO_ctrl_pending(out_);
  if (pending == 0) return;
  const size_t old = out.size();
  out.resize(old + pending);
  const int read = BIO_read(out_, out.data() + old, static_cast<int>(pending));
  // A negative read counts as zero bytes, trimming the string back to its old size.
  out.resize(old + static_cast<size_t>(std::max(read, 0)));
}

}  // namespace orvo::tls
