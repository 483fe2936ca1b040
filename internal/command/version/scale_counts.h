// The counts of `version scale`: the current ones read from a version's metadata on an outpost,
// and the ones to send for the answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/api/search/version/version.pb.h"

namespace orvo::command::versioncmd {

namespace sv = ::corvana::stellarch::search::version;

// The desired counts, in decimal, of the services named "web-..." and "worker-..." (the last of
// each wins; case counts), or empty texts when there is none.
struct CurrentCounts {
  std::string web;
  std::string worker;
};
CurrentCounts CurrentCountsOf(const sv::Metadata& metadata);

// The count to send for `answer`: none when it is empty or the same text as `current`, else the
// answer read as a signed decimal 64-bit integer. Throws orvo::Error with the reason when it is
// none.
std::optional<int64_t> ChangedCount(const std::string& answer, const std::string& current);

}  // namespace orvo::command::versioncmd
