/*
 * Implements the count helpers declared in the header. CurrentCountsOf matches service names by
 * prefix, and ChangedCount turns an answer into a count through a strict decimal parser that
 * throws orvo::Error.
 */
#include "internal/command/version/scale_counts.h"

#include <charconv>

#include "internal/error.h"

namespace orvo::command::versioncmd {
namespace {

// A signed decimal integer: an optional sign, then digits only.
int64_t ParseInt64(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // A leading '+' is stepped over by hand. If a '-' follows it, the check below rejects it, so
  // "+-1" fails.
  if (begin != end && *begin == '+') ++begin;
  int64_t value = 0;
  auto [rest, error] = std::from_chars(begin, end, value);
  // Range errors are checked first so that an overflow gets its own message. For example,
  // "9223372036854775808" is one past INT64_MAX.
  if (error == std::errc::result_out_of_range) {
    throw Error("parsing \"" + text + "\": value out of range");
  }
  // rest != end rejects trailing text, as in "1 " or "1.5". A leading space fails from_chars
  // itself. "0x10" parses the 0 but leaves "x10", so it is refused.
  if (error != std::errc() || rest != end || (begin != text.data() && *begin == '-')) {
    throw Error("parsing \"" + text + "\": invalid syntax");
  }
  return value;
}

}  // namespace

CurrentCounts CurrentCountsOf(const sv::Metadata& metadata) {
  CurrentCounts counts;
  for (const sv::EcsService& service : metadata.ecs_services()) {
    // The prefix match is case-sensitive. Each later matching service overwrites the earlier one,
    // so the last wins.
    if (service.service_name().starts_with("web-")) {
      counts.web = std::to_string(service.desired_count());
    } else if (service.service_name().starts_with("worker-")) {
      counts.worker = std::to_string(service.desired_count());
    }
  }
  return counts;
}

std::optional<int64_t> ChangedCount(const std::string& answer, const std::string& current) {
  // The comparison is on text, not number. "02" against "2" is not equal, so it is parsed and sent
  // as 2.
  if (answer.empty() || answer == current) return std::nullopt;
  return ParseInt64(answer);
}

}  // namespace orvo::command::versioncmd
