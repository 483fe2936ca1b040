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
    try {
      tcp::endpoint endpoint(asio::ip::make_address(address),
                             static_cast<unsigned short>(std::stoul(port)));
      auto acceptor = std::make_unique<tcp::acceptor>(io, endpoint.protocol());
      acceptor->set_option(tcp::acceptor::reuse_address(true));
      acceptor->bind(endpoint);
      acceptor->listen();
      acceptors_.push_back(std::move(acceptor));
    } catch (const std::exception& e) {
      throw Error("listen on " + address + ":" + port + ": " + e.what());
    }
  }
}

std::vector<std::string> Listener::Addresses() const {
  std::vector<std::string> out;
  for (const auto& acceptor : acceptors_) {
    tcp::endpoint endpoint = acceptor->local_endpoint();
    out.push_back(endpoint.address().to_string() + ":" + std::to_string(endpoint.port()));
  }
  return out;
}

void Listener::Start(std::function<void(tcp::socket)> on_accept) {
  on_accept_ = std::move(on_accept);
  for (size_t i = 0; i < acceptors_.size(); ++i) AcceptNext(i);
}

void Listener::AcceptNext(size_t index) {
  acceptors_[index]->async_accept([this, index](boost::system::error_code ec, tcp::socket socket) {
    if (closed_) return;
    if (!ec) {
      socket.set_option(tcp::no_delay(true));
      on_accept_(std::move(socket));
    }
    AcceptNext(index);
  });
}

void Listener::Close() {
  closed_ = true;
  for (auto& acceptor : acceptors_) {
    boost::system::error_code ignored;
    acceptor->close(ignored);
  }
}

}  // namespace orvo::tunnel::session
