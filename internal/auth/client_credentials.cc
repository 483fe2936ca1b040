#include "internal/auth/client_credentials.h"

#include "internal/registry.h"

namespace orvo::auth {

std::string ClientCredentialsTokenUrl(const std::string& env, const std::string& token_url) {
  if (!token_url.empty()) return token_url;
  const char* origin = env == "production" ? "signin-origin-production" : "signin-origin-staging";
  return Registry::Global().Setting(origin) + "/oauth2/token";
}

ClientCredentials::ClientCredentials(std::string client_id, std::string client_secret,
                                     std::string token_url, Clock clock)
    : endpoint_(std::move(token_url), std::move(client_id), std::move(client_secret), clock),
      clock_(std::move(clock)) {}

Token ClientCredentials::ReAuthenticate(std::stop_token) { return endpoint_.ClientCredentials(); }

std::shared_ptr<auth::TokenSource> ClientCredentials::TokenSource() {
  TokenEndpoint endpoint = endpoint_;
  return std::make_shared<ReuseTokenSource>(
      std::nullopt,
      [endpoint](const std::optional<Token>&) { return endpoint.ClientCredentials(); }, clock_);
}

std::shared_ptr<ClientCredentials> NewClientCredentials(const std::string& env,
                                                        const std::string& client_id,
                                                        const std::string& client_secret,
                                                        const std::string& token_url) {
  return std::make_shared<ClientCredentials>(client_id, client_secret,
                                             ClientCredentialsTokenUrl(env, token_url));
}

}  // namespace orvo::auth
