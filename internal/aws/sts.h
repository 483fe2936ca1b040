// STS: assuming a role in another account.
#pragma once

#include <string>

#include "internal/aws/client.h"
#include "internal/aws/credentials.h"

namespace orvo::aws {

class Sts {
 public:
  explicit Sts(Config config) : client_(std::move(config), kSts) {}

  // The role's temporary credentials for the service's default duration; their expiry is not
  // kept.
  Credentials AssumeRole(const std::string& role_arn, const std::string& role_session_name) const;

 private:
  Client client_;
};

}  // namespace orvo::aws
