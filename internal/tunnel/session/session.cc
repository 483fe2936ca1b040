/*
 * Runs one session on a single io_context. It binds the listener, opens the DataChannel and, once
 * the handshake is ready, builds the forwarder the handshake calls for. The channel's callbacks
 * then drive everything: on_end stops the forwarder and the listener and keeps the failure, and
 * on_closed stops io. Run rethrows that failure after the io loop returns.
 */
#include "internal/tunnel/session/session.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include "internal/tunnel/session/channel.h"
#include "internal/tunnel/session/forwarding.h"
#include "internal/tunnel/session/listener.h"

namespace orvo::tunnel::session {

void Run(std::stop_token stop, const RunOptions& options) {
  std::ostream& out = *options.out;
  out << "\nStarting session with SessionId: " << options.description.session_id << "\n";
  out.flush();
  boost::asio::io_context io;
  boost::asio::ssl::context tls(boost::asio::ssl::context::tls_client);
  if (options.ca_pem.empty()) {
    tls.set_default_verify_paths();
  } else {
    tls.add_certificate_authority(boost::asio::buffer(options.ca_pem));
  }

  std::vector<std::string> addresses = {"127.0.0.1"};
  if (std::optional<std::string> bridge = DockerBridgeGateway()) addresses.push_back(*bridge);
  // Bound before the session goes on, so a port in use fails at once.
  Listener listener(io, options.local_port, addresses);

  std::exception_ptr failure;
  std::unique_ptr<Forwarder> forwarder;
  DataChannel channel(
      io, tls, options,
      DataChannel::Callbacks{
          .on_ready =
              [&](const Handshake& handshake) {
                if (UsesMultiplexing(handshake)) {
                  std::optional<std::chrono::milliseconds> keepalive;
                  // Keepalive NOPs are sent only when NeedsKeepalive says so; otherwise the mux
                  // forwarder sends none.
                  if (NeedsKeepalive(handshake)) keepalive = options.tuning.mux_keepalive;
                  forwarder = NewMuxForwarder(io, channel, listener, out, keepalive);
                } else {
                  forwarder = NewBasicForwarder(channel, listener, out);
                }
                forwarder->Start();
                std::vector<std::string> bound = listener.Addresses();
                out << "Listening on " << bound[0];
                for (size_t i = 1; i < bound.size(); ++i) out << " and " << bound[i];
                out << "\n";
                out.flush();
              },
          .on_stream = [&](PayloadType type,
                           std::string_view payload) { return forwarder->OnStream(type, payload); },
          .on_writable =
              [&] {
                if (forwarder) forwarder->OnWritable();
              },
          .on_end =
              [&](std::exception_ptr end) {
                // The forwarder may still be null here if the channel ended before the handshake
                // was ready.
                failure = end;
                if (forwarder) forwarder->Stop();
                listener.Close();
              },
          .on_closed = [&] { io.stop(); },
      });
  // Posted so that End runs on the io thread. If stop was already requested, the callback runs at
  // once, and that still only posts.
  std::stop_callback on_stop(stop, [&] { boost::asio::post(io, [&] { channel.End(nullptr); }); });
  channel.Open();
  // A handler that throws ends the session as any failure does: the agent told, the session
  // terminated.
  while (true) {
    try {
      io.run();
      // run returns once on_closed stops io or no work is left. After a throw, io runs again so
      // the channel can finish closing.
      break;
    } catch (const std::exception&) {
      channel.End(std::current_exception());
    }
  }
  // A stop ends the channel with nullptr, so in that case Run returns normally.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orvo::tunnel::session
