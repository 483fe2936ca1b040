// The three fixed local tool containers: the MySQL shell, the Redis shell and the database web
// interface, each pointed at a tunnel on this machine through the host alias. The image names
// are the built-in settings "mysql-shell-image", "redis-shell-image" and "adminer-image".
#pragma once

#include <optional>
#include <ostream>
#include <stop_token>
#include <string>

#include "internal/docker/run_config.h"

namespace orvo::docker {

struct MySQLShellParams {
  std::string username = {};
  std::string password = {};
  std::string database = {};
  std::ostream& out;
  std::optional<int> in = {};
  std::string port = {};
};

struct AdminerParams {
  std::string username = {};
  std::string password = {};
  std::string database = {};
  std::string design = {};
  std::string web_port = {};
  std::ostream& out;
  std::string database_port = {};  // "3306" when empty
};

// Where the MySQL shell finds its password inside the container.
inline constexpr char kOptionFileDirectory[] = "/tmp";
inline constexpr char kOptionFileName[] = "orvo-client.cnf";

RunConfig MySQLShellConfig(const MySQLShellParams& p, const std::string& image);
// `port` "6379" when empty.
RunConfig RedisShellConfig(std::ostream& out, std::optional<int> in, const std::string& port,
                           const std::string& image);
RunConfig AdminerConfig(const AdminerParams& p, const std::string& image);

// Each runs its configuration with the image of its setting; see Run.
void RunMySQLShell(std::stop_token stop, const MySQLShellParams& p);
void RunRedisShell(std::stop_token stop, std::ostream& out, std::optional<int> in,
                   const std::string& port);
void RunAdminer(std::stop_token stop, const AdminerParams& p);

}  // namespace orvo::docker
