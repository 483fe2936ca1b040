// Secrets Manager: reading a secret's value.
#pragma once

#include <optional>
#include <string>

#include "internal/aws/client.h"

namespace orvo::aws {

struct GetSecretValueInput {
  std::string secret_id;
  std::string version_stage;  // empty: not sent (the service then reads AWSCURRENT)
  std::string version_id;     // empty: not sent
};

class SecretsManager {
 public:
  explicit SecretsManager(Config config) : client_(std::move(config), kSecretsManager) {}

  // The secret's text value; nothing when the secret holds only binary data. The value is a
  // secret: it never reaches an error text.
  std::optional<std::string> GetSecretValue(const GetSecretValueInput& input) const;

 private:
  Client client_;
};

}  // namespace orvo::aws
