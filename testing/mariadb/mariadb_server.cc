/*
 * Runs a private MariaDB server for tests. The constructor checks for mariadbd and creates a data
 * directory under dir_ with mariadb-install-db. Start launches the server as a background process
 * on a free loopback port and on a socket in dir_, then creates the test database and user. Sql
 * runs statements as root through the mariadb client over that socket, so Start must come before
 * Sql, and the destructor stops the server only if Start ran.
 */
#include "testing/mariadb/mariadb_server.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "internal/utils/port.h"
#include "testing/process/run.h"

namespace orvo::testing_support {
namespace {

// Wraps text in single quotes for SQL, escaping quotes and backslashes: O'k becomes 'O\'k'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

}  // namespace

MariaDBServer::MariaDBServer() : port_(utils::GetFreePort()) {
  if (!std::filesystem::exists("/usr/sbin/mariadbd")) {
    throw std::runtime_error("mariadbd missing: run scripts/install-deps");
  }
  // Temporary tables in a directory of this server's own: the servers of tests side by side
  // otherwise meet in /tmp, and a bootstrap then fails to find its own.
  std::filesystem::create_directory(dir_ / "tmp");
  Result installed = RunProgram({"mariadb-install-db", "--no-defaults", "--user=root",
                                 "--datadir=" + (dir_ / "data").string(),
                                 "--auth-root-authentication-method=normal", "--skip-test-db",
                                 "--tmpdir=" + (dir_ / "tmp").string()});
  // A nonzero exit throws, carrying the tool's stderr and then its stdout.
  if (installed.status != 0) {
    throw std::runtime_error("mariadb-install-db failed: " + installed.err + installed.out);
  }
}

MariaDBServer::~MariaDBServer() {
  if (server_) server_->Stop();
}

void MariaDBServer::Start() {
  const std::string socket = (dir_ / "socket").string();
  server_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{
      "/usr/sbin/mariadbd", "--no-defaults", "--user=root", "--datadir=" + (dir_ / "data").string(),
      "--socket=" + socket, "--port=" + port_, "--bind-address=127.0.0.1",
      "--pid-file=" + (dir_ / "pid").string(), "--skip-log-bin", "--innodb-buffer-pool-size=16M",
      "--skip-name-resolve", "--tmpdir=" + (dir_ / "tmp").string()});
  // The server counts as ready once its socket file exists, polled every 50 ms for up to 60
  // seconds; after that the server's stderr is thrown.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(socket)) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("mariadbd did not start: " + server_->Stderr());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The user may connect from any host ('%') and gets every right on the test database.
  Sql("CREATE DATABASE " + std::string(kDatabase) + "; CREATE USER " + Quoted(kUser) +
      "@'%' IDENTIFIED BY " + Quoted(kPassword) + "; GRANT ALL ON " + kDatabase + ".* TO " +
      Quoted(kUser) + "@'%';");
}

void MariaDBServer::Sql(const std::string& statement) {
  // Any failure is retried every 100 ms for up to 30 seconds, so a statement sent before the
  // server accepts it is tried again; past the deadline the last stderr is thrown.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    Result run = RunProgram({"mariadb", "--no-defaults", "-S", (dir_ / "socket").string(), "-u",
                             "root", "-e", statement});
    if (run.status == 0) return;
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("mariadb: " + run.err);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace orvo::testing_support
