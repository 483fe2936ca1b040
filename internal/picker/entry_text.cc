/*
 * Turns record fields into the short texts that picker entries are made of. Each function formats
 * one value or joins several, and none keeps any state.
 */
#include "internal/picker/entry_text.h"

#include "internal/output/time_layout.h"
#include "internal/utils/size.h"

namespace orvo::picker {

std::string DateTime(const google::protobuf::Timestamp& time) {
  return output::FormatTime(time, output::kDateTime);
}

std::string Size(uint64_t bytes) {
  // A byte count above 2^53 cannot be held exactly as a double, but four significant digits hide
  // the difference.
  return utils::HumanSizeWithPrecision(static_cast<double>(bytes), 4);
}

std::string Tags(const google::protobuf::RepeatedPtrField<std::string>& tags) {
  std::string out;
  for (const std::string& tag : tags) {
    // The separator goes only between tags, so no tags gives "" and one tag gets no comma.
    if (!out.empty()) out += ", ";
    out += tag;
  }
  return out;
}

std::string ClusterCapacity(int64_t reserved, int64_t capacity) {
  return std::to_string(reserved) + "/" + std::to_string(capacity);
}

std::string ClusterStatus(bool in_maintenance, int64_t reserved, int64_t capacity) {
  if (in_maintenance) return "MAINTENANCE";
  // Equal counts are already full: 10/10 reads "FULL".
  return reserved < capacity ? "ACTIVE" : "FULL";
}

std::string Describe(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Empty parts are still joined, so {"", "a"} gives " - a".
    if (i > 0) out += " - ";
    out += parts[i];
  }
  return out;
}

}  // namespace orvo::picker
