// Times as text, by a layout that shows how one reference moment would read: Monday, 2 January
// 2006, 15:04:05.999999999, zone MST at offset -0700. "02 Jan 06 15:04 MST" prints 5 March 2024
// 14:07 as "05 Mar 24 14:07 UTC". Users give such layouts too (the `date-format` setting), so
// every element of the notation is understood, not only the ones the tool's own layouts use.
//
// Elements: "2006" "06" year; "January" "Jan" "1" "01" month; "Monday" "Mon" weekday; "2" "02"
// "_2" (blank-padded) day; "002" "__2" day of the year; "15" "3" "03" hour; "4" "04" minute;
// "5" "05" second; "PM" "pm"; "MST" zone name; "-0700" "-07:00" "-07" "-070000" "-07:00:00"
// offset, and the same with "Z" for "-", which prints "Z" for UTC; ".000" or ",000" (one to nine
// zeros) a fraction of the second with that many digits, ".999" or ",999" the same with trailing
// zeros dropped and nothing at all, separator included, when no digit remains. Everything else
// is copied as is.
#pragma once

#include <google/protobuf/timestamp.pb.h>

#include <chrono>
#include <string>
#include <string_view>

namespace orvo::output {

// Times in tables: "05 Mar 24 14:07 UTC".
inline constexpr std::string_view kTableTime = "02 Jan 06 15:04 MST";
// The creation time of the snapshot list: "Mar  5 14:07:09".
inline constexpr std::string_view kSnapshotTime = "Jan _2 15:04:05";
// The long form: "2024-03-05 14:07:09 +0000 UTC", with ".5" after the seconds for half a second.
inline constexpr std::string_view kLongTime = "2006-01-02 15:04:05.999999999 -0700 MST";
// Picker entries: "2024-03-05 14:07:09".
inline constexpr std::string_view kDateTime = "2006-01-02 15:04:05";

// Whether `time` is a valid Timestamp: 0001-01-01 to 9999-12-31, nanos 0 to 999,999,999. A peer's
// binary answer may carry any other value, since nothing checks it on the wire.
bool InTimestampRange(const google::protobuf::Timestamp& time);

// `time` in UTC by `layout`. An unset Timestamp is the start of 1970. One out of range reads
// "time out of range (seconds S, nanos N)", whatever the layout. An empty layout gives an empty
// text.
std::string FormatTime(const google::protobuf::Timestamp& time, std::string_view layout);
std::string FormatTime(std::chrono::system_clock::time_point time, std::string_view layout);

}  // namespace orvo::output
