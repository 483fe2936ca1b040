// The local end of a tunnel: TCP listeners on the loopback address and, when the Docker bridge
// exists, on its gateway address, where local containers reach the host. Never all interfaces:
// what the tunnel carries needs no further sign-in.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo::tunnel::session {

// The pause before accepting again when the process or the system is out of descriptors; at
// once, the accept would fail at once again.
inline constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

// The IPv4 address of the interface "docker0", if there is one.
std::optional<std::string> DockerBridgeGateway();

class Listener {
 public:
  // Binds every address to `port` (decimal text). Throws orvo::Error
  // ("listen on <address>:<port>: <cause>").
  Listener(boost::asio::io_context& io, const std::string& port,
           const std::vector<std::string>& addresses);

  // "<address>:<port>" of each listener.
  std::vector<std::string> Addresses() const;
  // Accepts connections on every listener, handing each to `on_accept`, until Close.
  void Start(std::function<void(boost::asio::ip::tcp::socket)> on_accept);
  void Close();

  // Called for every accept that failed for want of descriptors, before its pause (a test seam).
  std::function<void()> on_out_of_descriptors;

 private:
  struct Endpoint {
    boost::asio::ip::tcp::acceptor acceptor;
    boost::asio::steady_timer retry;
  };
  void AcceptNext(size_t index);

  std::vector<std::unique_ptr<Endpoint>> endpoints_;
  std::function<void(boost::asio::ip::tcp::socket)> on_accept_;
  bool closed_ = false;
};

}  // namespace orvo::tunnel::session
