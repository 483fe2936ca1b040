/*
 * Reads environment variables through getenv, giving nothing for an unset one, and treats an empty
 * SSL_CERT_FILE like an unset one.
 */
#include "internal/process_env.h"

#include <cstdlib>

namespace orvo {

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> CertFileOverride() {
  std::optional<std::string> file = ProcessEnv("SSL_CERT_FILE");
  if (file && file->empty()) return std::nullopt;
  return file;
}

}  // namespace orvo
