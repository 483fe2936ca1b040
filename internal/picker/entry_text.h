// The text forms that the resource pickers' entries are made of.
#pragma once

#include <google/protobuf/repeated_ptr_field.h>
#include <google/protobuf/timestamp.pb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::picker {

// UTC as 2024-03-05 14:07:09; an unset time reads 1970-01-01 00:00:00.
std::string DateTime(const google::protobuf::Timestamp& time);
// The byte count with 4 significant digits: 1.235MB.
std::string Size(uint64_t bytes);
// The tags joined by ", ".
std::string Tags(const google::protobuf::RepeatedPtrField<std::string>& tags);
// "reserved/capacity".
std::string ClusterCapacity(int64_t reserved, int64_t capacity);
// "MAINTENANCE" while in maintenance, else "ACTIVE" below capacity and "FULL" at or above it.
std::string ClusterStatus(bool in_maintenance, int64_t reserved, int64_t capacity);
// The parts joined by " - "; empty parts keep their place.
std::string Describe(const std::vector<std::string>& parts);

}  // namespace orvo::picker
