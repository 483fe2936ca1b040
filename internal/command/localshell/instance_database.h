// What the instance shells share before their container runs: the instance picked, its
// database's credentials fetched from its outpost, the tunnel to that database opened on a local
// port and waited for until it carries traffic. The credentials stay in memory.
#pragma once

#include <memory>
#include <string>

#include "internal/cli/command.h"
#include "internal/command/localshell/tunnel_task.h"
#include "sdk/api/outpost/v202307/instance.pb.h"

namespace orvo::command::localshell {

struct InstanceDatabase {
  ::corvana::stellarch::v202307::InstanceServiceGetDatabaseCredentialsResponse credentials;
  std::string tunnel_port;
  std::unique_ptr<TunnelTask> tunnel;
};

// Reads the flags "instance-id", "readonly" and "random-port". Throws with the steps' texts
// ("get instance: ...", "outpost connection: ...", "get database credentials: ...", "get free
// port: ...", "wait until database is available: ...") and "tunnel failed".
InstanceDatabase OpenInstanceDatabase(cli::Context& ctx);

}  // namespace orvo::command::localshell
