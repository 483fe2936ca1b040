// One answer of SCAN: the next cursor ("0" after the last page) and the keys in the answer's
// order, as views into the answer, which the page owns.
#pragma once

#include <string_view>

#include "internal/command/cache/redisanalyzer/redis_connection.h"

namespace orvo::command::cachecmd::redisanalyzer {

class ScanPage {
 public:
  // Throws orvo::Error when the answer is an error or not of SCAN's shape.
  explicit ScanPage(Reply reply);

  std::string_view cursor() const;
  size_t size() const;
  std::string_view key(size_t i) const;

 private:
  Reply reply_;
};

}  // namespace orvo::command::cachecmd::redisanalyzer
