// A real mariadb-server for a test: a fresh data directory, one user with a password and one
// database, served on a free loopback port once Start is called; stopped when the object goes.
#pragma once

#include <memory>
#include <string>

#include "testing/process/background.h"
#include "testing/process/files.h"

namespace orvo::testing_support {

class MariaDBServer {
 public:
  static constexpr char kUser[] = "app";
  static constexpr char kPassword[] = "p@ss \"word\"#1";
  static constexpr char kDatabase[] = "shop";

  // Prepares the data directory and picks the port; nothing listens yet. Throws
  // std::runtime_error when mariadb-server is missing (scripts/install-deps installs it).
  MariaDBServer();
  ~MariaDBServer();
  MariaDBServer(const MariaDBServer&) = delete;
  MariaDBServer& operator=(const MariaDBServer&) = delete;

  // Starts the server and returns once the user can sign in.
  void Start();
  const std::string& port() const { return port_; }

 private:
  void Sql(const std::string& statement);

  ScratchDir dir_;
  std::string port_;
  std::unique_ptr<BackgroundProcess> server_;
};

}  // namespace orvo::testing_support
