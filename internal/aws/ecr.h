// ECR: the registry sign-in token.
#pragma once

#include <string>
#include <vector>

#include "internal/aws/client.h"

namespace orvo::aws {

// One registry's sign-in. The token (base64 of "user:password") is a secret.
struct AuthorizationData {
  std::string authorization_token;
  std::string proxy_endpoint;  // "https://<account>.dkr.ecr.<region>.amazonaws.com"
};

class Ecr {
 public:
  explicit Ecr(Config config) : client_(std::move(config), kEcr) {}

  // The entries of the account's default registry, in the answer's order; may be none.
  std::vector<AuthorizationData> GetAuthorizationToken() const;

 private:
  Client client_;
};

}  // namespace orvo::aws
