#include "internal/aws/service.h"

#include <array>
#include <cctype>

namespace orvo::aws {

std::span<const Service> KnownServices() {
  static constexpr std::array kAll{kCognitoIdentity, kSsm, kSts, kS3,
                                   kLambda,          kEcs, kEcr, kSecretsManager};
  return kAll;
}

std::string EndpointVariable(const Service& service) {
  std::string name = "AWS_ENDPOINT_URL_";
  for (char c : service.id) {
    name += c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace orvo::aws
