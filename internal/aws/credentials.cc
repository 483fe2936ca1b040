/*
 * Implements the two credential providers the configuration chain produces. One hands back the
 * same fixed credentials on every Retrieve; the other throws its stored reason on every Retrieve.
 * Both are reached only through factory functions that return shared pointers to const, so a
 * Config and its copies share one provider.
 */
#include "internal/aws/credentials.h"

#include "internal/error.h"

namespace orvo::aws {
namespace {

class StaticProvider : public CredentialsProvider {
 public:
  explicit StaticProvider(Credentials credentials) : credentials_(std::move(credentials)) {}
  // Returns by value, so callers get their own copy and cannot alter the stored credentials.
  Credentials Retrieve() const override { return credentials_; }

 private:
  Credentials credentials_;
};

class MissingProvider : public CredentialsProvider {
 public:
  explicit MissingProvider(std::string reason) : reason_(std::move(reason)) {}
  // Throwing on use rather than at construction lets a configuration without credentials exist and
  // still make unsigned calls.
  Credentials Retrieve() const override { throw Error(reason_); }

 private:
  std::string reason_;
};

}  // namespace

std::shared_ptr<const CredentialsProvider> StaticCredentialsProvider(Credentials credentials) {
  return std::make_shared<StaticProvider>(std::move(credentials));
}

std::shared_ptr<const CredentialsProvider> MissingCredentialsProvider(std::string reason) {
  return std::make_shared<MissingProvider>(std::move(reason));
}

}  // namespace orvo::aws
