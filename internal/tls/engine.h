// A TLS client connection that does no I/O of its own: ciphertext from the peer goes in through
// Feed, ciphertext for the peer comes out through TakeOutput. So its owner decides when the socket
// is read and written: everything one read brought is decrypted in one go, and a whole batch of
// records leaves in one send. Not thread-safe.
#pragma once

#include <openssl/ssl.h>

#include <string>
#include <string_view>

namespace orvo::tls {

class Engine {
 public:
  // A client of `context` that expects `host` (see ExpectPeer). Throws orvo::Error when OpenSSL
  // cannot make one.
  Engine(SSL_CTX* context, const std::string& host);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  enum class Step { kDone, kWantInput, kFailed };
  // Advances the handshake as far as the input fed so far allows. After kFailed, error() tells
  // why; output may be waiting after any step.
  Step Handshake();

  // Ciphertext read from the peer, copied. False only when memory ran out.
  [[nodiscard]] bool Feed(const char* data, size_t size);
  // Decrypts into `out` at most `room` bytes: the count, 0 once the input fed so far is used up,
  // or -1 when the peer closed the connection or broke the protocol (error() tells which).
  long Read(char* out, size_t room);
  // Encrypts all of `plain`, in as many records as it takes. False once the connection failed.
  bool Write(std::string_view plain);
  // Queues the close_notify alert.
  void Shutdown();

  // Moves the ciphertext waiting for the peer to the end of `out`.
  void TakeOutput(std::string& out);

  const std::string& error() const { return error_; }

 private:
  SSL* ssl_ = nullptr;
  BIO* in_ = nullptr;   // owned by ssl_
  BIO* out_ = nullptr;  // owned by ssl_
  std::string error_;
};

}  // namespace orvo::tls
