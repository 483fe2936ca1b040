// Waits until a tunnel carries traffic: a database session can be opened, a cache answers PING.
// They try once a second without a limit on attempts, and return early when `stop` is
// requested (the caller tells the two apart by its token).
#pragma once

#include <stop_token>
#include <string>

namespace orvo::docker {

struct DatabaseParams {
  std::string username = {};
  std::string password = {};
  std::string database = {};
  std::string host = {};
  std::string port = {};
};

// Throws "open database: ..." when the settings cannot be used at all (a port that is no
// number); the password never shows in it.
void WaitForDatabase(std::stop_token stop, const DatabaseParams& p);
void WaitForRedis(std::stop_token stop, const std::string& host, const std::string& port);

}  // namespace orvo::docker
