/*
 * An in-process HTTP server on a Unix socket, loopback TCP, or TLS over TCP. The constructor
 * creates the one acceptor, and for TLS the server context, then starts the accept thread. Each
 * accepted connection runs on its own thread, which parses one request with Beast, records it
 * under the mutex and hands a StreamPeer to the handler for raw reads and writes. The destructor
 * sets `stopping`, connects to its own listener to unblock accept, and then joins every thread.
 */
#include "testing/fakeengine/fake_engine.h"

#include <openssl/x509_vfy.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>

#include "internal/encoding/query.h"
#include "testing/certs/certs.h"

namespace orvo::testing_support {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using local = asio::local::stream_protocol;

// A clean close, a TLS peer that closes without a close_notify, and a reset all count as end of
// input, so ReadSome returns 0 for them instead of throwing.
bool AtEnd(const boost::system::error_code& ec) {
  return ec == asio::error::eof || ec == asio::ssl::error::stream_truncated ||
         ec == asio::error::connection_reset;
}

template <class Stream>
class StreamPeer : public EnginePeer {
 public:
  explicit StreamPeer(Stream& stream) : stream_(stream) {}

  // Reads the request; false when the client went away first.
  bool ReadRequest(EngineRequest& request) {
    http::request_parser<http::string_body> parser;
    // 64 << 20 is 67108864 bytes. This sets a larger body limit than the parser's own default.
    parser.body_limit(64 << 20);
    boost::system::error_code ec;
    // The read can pull bytes past the request into buffer_. ReadSome hands those out first.
    http::read(stream_, buffer_, parser, ec);
    if (ec) return false;
    const auto& message = parser.get();
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    // "/containers/json?all=1" gives path "/containers/json" and query {all: "1"}. With no '?',
    // substr(0, npos) keeps the whole target.
    size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos) {
      request.query = encoding::ParseQuery(std::string_view(request.target).substr(question + 1));
    }
    for (const auto& field : message) {
      std::string name(field.name_string());
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Names are lower-cased, so lookups ignore case. A repeated header keeps only its last
      // value.
      request.headers[name] = std::string(field.value());
    }
    request.body = message.body();
    return true;
  }

  void Write(std::string_view bytes) override { asio::write(stream_, asio::buffer(bytes)); }

  size_t ReadSome(char* data, size_t size) override {
    // Leftover bytes from the request read come first, so data that was pipelined after the head
    // is not lost. Such a call returns only the buffered bytes, even when `size` allows more.
    if (buffer_.size() > 0) {
      size_t n = asio::buffer_copy(asio::buffer(data, size), buffer_.data());
      buffer_.consume(n);
      return n;
    }
    boost::system::error_code ec;
    size_t n = stream_.read_some(asio::buffer(data, size), ec);
    // 0 is the end signal that ReadToEnd stops on.
    if (AtEnd(ec)) return 0;
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

  void ShutdownWrite() override {
    // Decided at compile time: a plain socket has shutdown(shutdown_send), while an ssl::stream
    // has none, so TLS peers throw.
    if constexpr (requires { stream_.shutdown(asio::socket_base::shutdown_send); }) {
      stream_.shutdown(asio::socket_base::shutdown_send);
    } else {
      throw std::logic_error("no half-close on TLS");
    }
  }

 private:
  Stream& stream_;
  boost::beast::flat_buffer buffer_;
};

}  // namespace

std::string EnginePeer::ReadToEnd() {
  std::string all;
  char piece[4096];
  while (size_t n = ReadSome(piece, sizeof piece)) all.append(piece, n);
  return all;
}

void EnginePeer::Reply(int status, const std::string& body, const std::string& type) {
  // The reason phrase is always "Answer". For example, Reply(200, "{}") sends "HTTP/1.1 200
  // Answer" with Content-Length: 2 and then closes.
  Write("HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Type: " + type +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
        body);
}

struct FakeEngine::Impl {
  asio::io_context io;
  std::optional<local::acceptor> unix_acceptor;
  std::optional<tcp::acceptor> tcp_acceptor;
  std::unique_ptr<asio::ssl::context> tls;
  Handler handler;
  // Set by the destructor and read by the accept thread, hence atomic.
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::vector<EngineRequest> requests;
  // Appended by the accept thread under `mutex` and joined by the destructor.
  std::vector<std::thread> connections;
  std::thread accepting;

  template <class Stream>
  void Serve(Stream& stream) {
    StreamPeer<Stream> peer(stream);
    EngineRequest request;
    if (!peer.ReadRequest(request)) return;
    {
      std::lock_guard lock(mutex);
      // Recorded before the handler runs, so requests() holds it even when the handler throws.
      requests.push_back(request);
    }
    try {
      // An exception escaping a std::thread would terminate the process, so handler errors are
      // caught here.
      handler(request, peer);
    } catch (const std::exception&) {
      // The client hung up mid-answer: the test's assertions tell what matters.
    }
  }

  // Runs `f` on the one acceptor there is.
  template <class F>
  void WithAcceptor(F&& f) {
    // The constructor emplaces exactly one of the two acceptors.
    if (unix_acceptor) return f(*unix_acceptor);
    f(*tcp_acceptor);
  }

  void Accept() {
    while (!stopping) {
      WithAcceptor([&](auto& listener) {
        boost::system::error_code ec;
        auto socket =
            std::make_shared<typename std::decay_t<decltype(listener)>::protocol_type::socket>(io);
        listener.accept(*socket, ec);
        // After `stopping` is set, the destructor's wake-up connection lands here and is dropped.
        // The loop then ends.
        if (ec || stopping) return;
        std::lock_guard lock(mutex);
        connections.emplace_back([this, socket] { ServeSocket(*socket); });
      });
    }
  }

  void ServeSocket(local::socket& socket) { Serve(socket); }
  void ServeSocket(tcp::socket& socket) {
    if (!tls) return Serve(socket);
    asio::ssl::stream<tcp::socket&> stream(socket, *tls);
    boost::system::error_code ec;
    // A failed handshake drops the connection without recording a request.
    stream.handshake(asio::ssl::stream_base::server, ec);
    if (!ec) Serve(stream);
  }
};

FakeEngine::FakeEngine(Transport transport, Handler handler) {
  auto impl = std::make_unique<Impl>();
  impl->handler = std::move(handler);
  if (transport == Transport::kUnix) {
    endpoint_.unix_path = (dir_ / "engine.sock").string();
    impl->unix_acceptor.emplace(impl->io, local::endpoint(endpoint_.unix_path));
  } else {
    auto& listener =
        impl->tcp_acceptor.emplace(impl->io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    endpoint_.host = "127.0.0.1";
    endpoint_.port = std::to_string(listener.local_endpoint().port());
  }
  if (transport == Transport::kTls) {
    certs::TestCertificates made = certs::MakeTestCertificates();
    // The client presents the server certificate: it proves the client sends the files of
    // DOCKER_CERT_PATH, though its purpose is the server's, which is excused below.
    WriteFile(dir_ / "ca.pem", made.ca_pem);
    WriteFile(dir_ / "cert.pem", made.cert_pem);
    WriteFile(dir_ / "key.pem", made.key_pem);
    impl->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl->tls->use_certificate_chain(asio::buffer(made.cert_pem));
    impl->tls->use_private_key(asio::buffer(made.key_pem), asio::ssl::context::pem);
    impl->tls->add_certificate_authority(asio::buffer(made.ca_pem));
    impl->tls->set_verify_mode(asio::ssl::verify_peer | asio::ssl::verify_fail_if_no_peer_cert);
    // OpenSSL calls this for each certificate in the chain. Only an invalid-purpose error is
    // overridden; every other verification failure still rejects the client.
    impl->tls->set_verify_callback([](bool verified, asio::ssl::verify_context& context) {
      return verified ||
             X509_STORE_CTX_get_error(context.native_handle()) == X509_V_ERR_INVALID_PURPOSE;
    });
    endpoint_.tls = true;
    // The client-side files live in this directory as ca.pem, cert.pem and key.pem.
    endpoint_.cert_path = dir_.path().string();
  }
  // impl_ must be set before the thread starts, because the thread reaches Impl through `this`.
  impl_ = std::move(impl);
  impl_->accepting = std::thread([this] { impl_->Accept(); });
}

FakeEngine::~FakeEngine() {
  // Set before the wake-up connection, so Accept discards that connection instead of serving it.
  impl_->stopping = true;
  // A connection of our own wakes the blocked accept.
  impl_->WithAcceptor([&](auto& listener) {
    typename std::decay_t<decltype(listener)>::protocol_type::socket wake(impl_->io);
    boost::system::error_code ec;
    // Connect errors are ignored. The connection only has to unblock accept.
    wake.connect(listener.local_endpoint(), ec);
  });
  impl_->accepting.join();
  // Joined after the accept thread, so no thread can be added while iterating. A handler that
  // never returns keeps the destructor waiting.
  for (std::thread& connection : impl_->connections) connection.join();
}

std::vector<EngineRequest> FakeEngine::requests() const {
  std::lock_guard lock(impl_->mutex);
  // A copy taken under the lock, so callers can keep it while connections still record.
  return impl_->requests;
}

}  // namespace orvo::testing_support
