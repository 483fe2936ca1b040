// Lambda: replacing a function's code.
#pragma once

#include <string>

#include "internal/aws/client.h"

namespace orvo::aws {

class Lambda {
 public:
  explicit Lambda(Config config) : client_(std::move(config), kLambda) {}

  // Uploads `zip` (the archive's bytes) as the function's new code; returns once the service
  // accepted it, not when the function is updated.
  void UpdateFunctionCode(const std::string& function_name, const std::string& zip) const;

 private:
  Client client_;
};

}  // namespace orvo::aws
