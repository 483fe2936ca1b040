// S3: reading an object and its attributes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/aws/client.h"

namespace orvo::aws {

struct ObjectChecksum {
  std::optional<std::string> sha256;  // Base64 of the digest, as published
};

struct ObjectAttributes {
  std::optional<ObjectChecksum> checksum;  // absent when the answer has no Checksum block
};

class S3 {
 public:
  explicit S3(Config config) : client_(std::move(config), kS3) {}

  // The attributes named (e.g. "Checksum") of the object under `key`.
  ObjectAttributes GetObjectAttributes(const std::string& bucket, const std::string& key,
                                       const std::vector<std::string>& attributes) const;
  // The object's whole content; one longer than `max_bytes` fails the call.
  std::string GetObject(const std::string& bucket, const std::string& key, size_t max_bytes) const;

 private:
  Client client_;
};

}  // namespace orvo::aws
