// Sign-in without a browser: the OAuth 2 client-credentials grant. Keeps nothing on disk, prints
// nothing and never asks the user anything.
#pragma once

#include <memory>
#include <string>

#include "internal/auth/auth.h"
#include "internal/auth/token_endpoint.h"

namespace orvo::auth {

// The token URL for `env` when none is configured: the production sign-in domain for exactly
// "production", the staging one for anything else; each origin followed by "/oauth2/token".
std::string ClientCredentialsTokenUrl(const std::string& env, const std::string& token_url);

class ClientCredentials : public Auth {
 public:
  ClientCredentials(std::string client_id, std::string client_secret, std::string token_url,
                    Clock clock = SystemNow);

  void Clear() override {}
  bool IsAuthenticated() override { return true; }
  // Fetches a token with the grant and returns it; the endpoint's refusal passes up unchanged.
  Token ReAuthenticate(std::stop_token stop) override;
  // A source that fetches on the first request and again once its token has expired; concurrent
  // requests share one fetch.
  std::shared_ptr<auth::TokenSource> TokenSource() override;

  const std::string& token_url() const { return endpoint_.url(); }

 private:
  TokenEndpoint endpoint_;
  Clock clock_;
};

// Builds the sign-in from the environment name, the client's identifier and secret, and the
// configured token URL (empty: chosen by environment).
std::shared_ptr<ClientCredentials> NewClientCredentials(const std::string& env,
                                                        const std::string& client_id,
                                                        const std::string& client_secret,
                                                        const std::string& token_url);

}  // namespace orvo::auth
