// The first call of a connection: the connection is made (name resolution, TCP, the TLS
// handshake with its trusted roots) on a thread of its own while the calling thread fetches the
// first token, instead of one after the other.
#pragma once

#include <grpcpp/support/client_interceptor.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "internal/auth/token_source.h"

namespace orvo::auth {

// The token source of one connection, which its first call fills ahead. Made by MakeShared.
class FirstCallTokens : public TokenSource, public std::enable_shared_from_this<FirstCallTokens> {
 public:
  static std::shared_ptr<FirstCallTokens> MakeShared(std::shared_ptr<TokenSource> tokens);

  // While the first call runs, the outcome of its early fetch, once: the token or the fetch's
  // error, so that call's credentials neither ask the endpoint again nor report anything else.
  // Otherwise `tokens`' current token.
  Token Current() override;

  // The interceptor to create the connection with. Before the connection's first call goes out,
  // it starts connecting on a worker thread, initialises libcurl and fetches the token on the
  // calling thread, and lets the call go once the connection is made or has failed (or the
  // call's deadline has passed). The worker is joined before the call goes on; later calls pass
  // untouched.
  std::unique_ptr<::grpc::experimental::ClientInterceptorFactoryInterface> Interceptor();

 private:
  explicit FirstCallTokens(std::shared_ptr<TokenSource> tokens) : tokens_(std::move(tokens)) {}
  friend class FirstCallInterceptor;

  // True for exactly one caller: the connection's first call.
  bool ClaimFirstCall() { return !claimed_.exchange(true); }
  void FetchAhead();
  // Drops what the first call did not take, so a later call fetches afresh.
  void EndFirstCall();

  std::shared_ptr<TokenSource> tokens_;
  std::atomic<bool> claimed_{false};
  std::mutex mutex_;
  std::optional<Token> ahead_;
  std::exception_ptr ahead_failure_;
};

}  // namespace orvo::auth
