// Port-forwarding tunnels: a host and port inside an outpost's private network made reachable on
// a TCP port of this machine, through a session on the outpost's bastion host.
//
// Each call blocks for the life of the session and returns when it ended normally, also when
// `stop` was requested: the session is then ended cleanly (the agent told, the local listener and
// the data channel closed). Failures throw orvo::Error with the step texts ("get outpost: ...",
// "execute session: ..."). `config` gives the connections; `out` (the command's output stream)
// receives the sign-in messages and the session's own lines.
//
// The local listener accepts connections on 127.0.0.1 and, when the Docker bridge exists, on its
// gateway address (so local containers reach it through the host alias); never on all interfaces.
#pragma once

#include <ostream>
#include <stop_token>
#include <string>

namespace orvo {
class Config;
}

namespace orvo::tunnel {

struct CacheTunnelParams {
  std::string cache_id;
  std::string outpost_id;
  bool read_only = false;  // the reader endpoint; a cluster without one is an error
  std::string local_port;  // decimal text
};

struct DatabaseTunnelParams {
  std::string database_id;
  std::string outpost_id;
  bool read_only = false;  // the reader endpoint; a cluster without one is an error
  std::string local_port;
};

struct TunnelParams {
  std::string outpost_id;
  std::string remote_port;
  std::string remote_host;
  std::string local_port;
};

// Remote port 6379 on the cache's primary (or reader) endpoint.
void CacheTunnel(std::stop_token stop, Config& config, std::ostream& out,
                 const CacheTunnelParams& p);
// Remote port 3306 on the database's primary (or reader) endpoint.
void DatabaseTunnel(std::stop_token stop, Config& config, std::ostream& out,
                    const DatabaseTunnelParams& p);
// Remote port 443 on the search cluster's endpoint; local port 443, or a free one with
// `random_port`.
void OpensearchTunnel(std::stop_token stop, Config& config, std::ostream& out,
                      const std::string& cluster_id, const std::string& outpost_id,
                      bool random_port);
// Any host and port the outpost's bastion reaches; nothing is asked of the outpost itself.
void Tunnel(std::stop_token stop, Config& config, std::ostream& out, const TunnelParams& p);

}  // namespace orvo::tunnel
