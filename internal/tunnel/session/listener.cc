/*
 * Listens for local TCP connections on one port at several addresses and hands each accepted
 * socket to one callback. The constructor binds every address up front. Start keeps one accept
 * pending per endpoint and re-arms it after each connection. Close sets a flag that stops every
 * handler from re-arming. A separate helper reports the IPv4 address of a local bridge interface,
 * if there is one.
 */
#include "internal/tunnel/session/listener.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

#include "internal/error.h"

namespace orvo::tunnel::session {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::optional<std::string> DockerBridgeGateway() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  // Stops at the first IPv4 address on the interface. Entries without an address or of another
  // family are skipped, and the list is freed whether or not one is found.
  for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (std::strcmp(entry->ifa_name, "docker0") != 0) continue;
    char text[INET_ADDRSTRLEN];
    auto* address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) found = text;
  }
  freeifaddrs(list);
  return found;
}

Listener::Listener(asio::io_context& io, const std::string& port,
                   const std::vector<std::string>& addresses) {
  for (const std::string& address : addresses) {
    // Bad address text and a port that is not a number also throw inside this block. So every
    // failure comes out as one Error naming the address and port.
    try {
      tcp::endpoint endpoint(asio::ip::make_address(address),
                             static_cast<unsigned short>(std::stoul(port)));
      auto bound = std::make_unique<Endpoint>(
          Endpoint{tcp::acceptor(io, endpoint.protocol()), asio::steady_timer(io)});
      // Set before bind so the port can be bound again while old connections to it linger.
      bound->acceptor.set_option(tcp::acceptor::reuse_address(true));
      bound->acceptor.bind(endpoint);
      bound->acceptor.listen();
      endpoints_.push_back(std::move(bound));
    } catch (const std::exception& e) {
      throw Error("listen on " + address + ":" + port + ": " + e.what());
    }
  }
}

std::vector<std::string> Listener::Addresses() const {
  std::vector<std::string> out;
  for (const auto& bound : endpoints_) {
    // The bound endpoint is read back, so port "0" reports the port the system chose.
    tcp::endpoint endpoint = bound->acceptor.local_endpoint();
    out.push_back(endpoint.address().to_string() + ":" + std::to_string(endpoint.port()));
  }
  return out;
}

void Listener::Start(std::function<void(tcp::socket)> on_accept) {
  // Stored before any accept starts, since each completion calls it.
  on_accept_ = std::move(on_accept);
  for (size_t i = 0; i < endpoints_.size(); ++i) AcceptNext(i);
}

void Listener::AcceptNext(size_t index) {
  endpoints_[index]->acceptor.async_accept(
      [this, index](boost::system::error_code ec, tcp::socket socket) {
        // Close cancels the pending accepts, but their handlers still run, and this check keeps
        // them from accepting again.
        if (closed_) return;
        // When descriptors run out, an immediate retry would fail again at once, so this endpoint
        // waits kAcceptRetryDelay before accepting. Any other error just drops that attempt and
        // accepts again.
        if (ec == boost::system::errc::too_many_files_open ||
            ec == boost::system::errc::too_many_files_open_in_system) {
          if (on_out_of_descriptors) on_out_of_descriptors();
          asio::steady_timer& retry = endpoints_[index]->retry;
          retry.expires_after(kAcceptRetryDelay);
          retry.async_wait([this, index](boost::system::error_code ec) {
            if (!ec && !closed_) AcceptNext(index);
          });
          return;
        }
        if (!ec) {
          socket.set_option(tcp::no_delay(true));
          on_accept_(std::move(socket));
        }
        AcceptNext(index);
      });
}

void Listener::Close() {
  // Set before closing so the handlers cancelled by the close see it and stop.
  closed_ = true;
  for (auto& bound : endpoints_) {
    boost::system::error_code ignored;
    bound->acceptor.close(ignored);
    bound->retry.cancel();
  }
}

}  // namespace orvo::tunnel::session
