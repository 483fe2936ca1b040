/*
 * Prints local_time with strftime as fourteen digits after the prefix; the 32-byte buffer leaves
 * room to spare.
 */
#include "internal/docker/container_name.h"

#include <array>

namespace orvo::docker {

std::string ContainerName(const std::string& prefix, const std::tm& local_time) {
  std::array<char, 32> digits{};
  std::strftime(digits.data(), digits.size(), "%Y%m%d%H%M%S", &local_time);
  return prefix + digits.data();
}

}  // namespace orvo::docker
