// An OAuth 2 token endpoint (RFC 6749): the grants the tool uses and the parsing of the answers.
// Client authentication follows the usual detection: the HTTP Basic header first and, when the
// endpoint refuses that, the client's identifier and secret as form fields; what worked is
// remembered per token URL for the rest of the process.
#pragma once

#include <string>

#include "internal/auth/form_post.h"
#include "internal/auth/token.h"

namespace orvo::auth {

// How the client authenticates to a token endpoint.
enum class AuthStyle { kUnknown, kHeader, kParams };

class TokenEndpoint {
 public:
  TokenEndpoint(std::string url, std::string client_id, std::string client_secret = "",
                Clock clock = SystemNow, PostLimits limits = {});

  const std::string& url() const { return url_; }

  // Each throws orvo::Error with the endpoint's refusal ("oauth2: \"invalid_grant\"") or the
  // transport failure, a passed time limit included; no error text carries a token, a secret or
  // a code.
  Token Exchange(const std::string& code, const std::string& redirect_uri,
                 const std::string& code_verifier) const;
  // A new token whose answer has no refresh token keeps `refresh_token`.
  Token Refresh(const std::string& refresh_token) const;
  Token ClientCredentials() const;

 private:
  Token Request(const Form& grant) const;
  HttpAnswer Post(const Form& grant, AuthStyle style) const;

  std::string url_;
  std::string client_id_;
  std::string client_secret_;
  Clock clock_;
  PostLimits limits_;
};

// The token of a token endpoint's answer received at `now`. Throws orvo::Error for a refusal, an
// answer without an access token, or one whose access, refresh or ID token holds a byte outside
// printable ASCII.
Token ParseTokenAnswer(const HttpAnswer& answer, Time now);

}  // namespace orvo::auth
