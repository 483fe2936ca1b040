// The fixed configurations run with the images the settings name.
#include "internal/docker/run.h"
#include "internal/docker/shells.h"
#include "internal/registry.h"

namespace orvo::docker {
namespace {

// Reads the setting from the global registry on each call, so a changed setting applies to the
// next run.
std::string Image(const char* key) { return Registry::Global().Setting(key); }

}  // namespace

// The config is built first, then run under the caller's stop token.
void RunMySQLShell(std::stop_token stop, const MySQLShellParams& p) {
  Run(stop, MySQLShellConfig(p, Image("mysql-shell-image")));
}

void RunRedisShell(std::stop_token stop, std::ostream& out, std::optional<int> in,
                   const std::string& port) {
  Run(stop, RedisShellConfig(out, in, port, Image("redis-shell-image")));
}

void RunAdminer(std::stop_token stop, const AdminerParams& p) {
  Run(stop, AdminerConfig(p, Image("adminer-image")));
}

}  // namespace orvo::docker
