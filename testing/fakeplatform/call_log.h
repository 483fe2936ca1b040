// The record of every call that reached the fake: one JSON object a line, written as it happens.
#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

namespace orvo::fakeplatform {

class CallLog {
 public:
  // Creates or empties the file, readable by its owner only (records hold bearer tokens).
  // Throws orvo::Error.
  explicit CallLog(const std::filesystem::path& path);
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  // Appends one line; safe from several threads. A failed write throws orvo::Error.
  void Write(const nlohmann::ordered_json& record);

 private:
  std::filesystem::path path_;
  int fd_;
  std::mutex mutex_;
};

}  // namespace orvo::fakeplatform
