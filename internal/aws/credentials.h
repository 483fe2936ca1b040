// Cloud credentials and the providers a configuration takes them from.
#pragma once

#include <memory>
#include <string>

namespace orvo::aws {

// Never printed or logged: every field but the access key identifier is a secret.
struct Credentials {
  std::string access_key_id;
  std::string secret_access_key;
  std::string session_token;  // empty for long-term keys
};

class CredentialsProvider {
 public:
  virtual ~CredentialsProvider() = default;
  // The credentials to sign the next call with, or orvo::Error.
  virtual Credentials Retrieve() const = 0;
};

// Fixed credentials, never renewed.
std::shared_ptr<const CredentialsProvider> StaticCredentialsProvider(Credentials credentials);
// A provider whose every Retrieve fails with `reason`, for a chain that found nothing.
std::shared_ptr<const CredentialsProvider> MissingCredentialsProvider(std::string reason);

}  // namespace orvo::aws
