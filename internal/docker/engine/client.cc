/*
 * Implements the Docker Engine client with one fresh connection per call. Each method builds a
 * Request with Ask, checks the reference or id before putting it into the path, and opens an
 * Exchange over a socket dialled with the shared TLS context and the dial limit. Expect accepts
 * the listed statuses and otherwise hands the exchange to Fail. Calls without a result read the
 * body to its end. Pulls and attaches hand back the body stream or the hijacked connection.
 */
#include "internal/docker/engine/client.h"

#include <initializer_list>
#include <nlohmann/json.hpp>

#include "internal/docker/engine/create_body.h"
#include "internal/docker/engine/endpoint.h"
#include "internal/docker/engine/engine_client.h"
#include "internal/docker/engine/exchange.h"
#include "internal/docker/engine/reference.h"
#include "internal/docker/engine/tls_context.h"
#include "internal/encoding/json.h"
#include "internal/encoding/query.h"
#include "internal/process_env.h"

namespace orvo::docker::engine {
namespace {

namespace http = boost::beast::http;
using encoding::QueryEscape;

Request Ask(http::verb method, std::string target, std::string body = "",
            std::string content_type = "") {
  Request request;
  request.method = method;
  request.target = std::move(target);
  request.body = std::move(body);
  request.content_type = std::move(content_type);
  return request;
}

// Every call on a connection of its own: calls from several threads never share one, and
// nothing is kept alive between calls.
class EngineClient : public Client {
 public:
  // Members initialise in declaration order, so endpoint_ is filled before tls_ reads it. The TLS
  // files are read here, which makes a bad certificate path fail when the client is made, not on
  // its first call.
  EngineClient(Endpoint endpoint, std::chrono::milliseconds dial_limit)
      : endpoint_(std::move(endpoint)),
        dial_limit_(dial_limit),
        tls_(endpoint_.tls ? MakeTlsContext(endpoint_.cert_path) : nullptr) {}

  bool ImageExists(const std::string& reference) override {
    Exchange exchange = Open(Ask(http::verb::get, ImagePath(reference) + "/json"));
    // 404 means absent and must be tested before Expect, which would turn it into an error.
    if (exchange.status() == 404) return false;
    Expect(exchange, {200});
    return true;
  }

  std::unique_ptr<Connection> ImagePull(const std::string& reference) override {
    // A reference that would change the request is refused before any connection is made.
    // SplitReference gives image and tag: "nothere" yields fromImage=nothere and tag=latest.
    PullTarget target = SplitReference(CheckReference(reference));
    Exchange exchange =
        Open(Ask(http::verb::post, "/images/create?fromImage=" + QueryEscape(target.image) +
                                       "&tag=" + QueryEscape(target.tag)));
    Expect(exchange, {200});
    // The body is handed back unread; the caller reads the dechunked progress messages.
    return exchange.TakeBody();
  }

  std::string ContainerCreate(const ContainerConfig& config) override {
    std::string target = "/containers/create";
    if (!config.name.empty()) target += "?name=" + QueryEscape(config.name);
    Exchange exchange = Open(Ask(http::verb::post, target, CreateBody(config), "application/json"));
    // 201 is the usual answer to a create; 200 is accepted as well.
    Expect(exchange, {201, 200});
    const nlohmann::json answer = encoding::ParseJson(exchange.ReadBody());
    const nlohmann::json& id = encoding::JsonMember(answer, "Id");
    // A 2xx answer without a string Id is still a failure.
    if (!id.is_string()) throw Error("container create: the engine's answer has no container id");
    return id.get<std::string>();
  }

  void CopyToContainer(const std::string& id, const std::string& path,
                       const std::string& tar) override {
    Call(Ask(http::verb::put, ContainerPath(id) + "/archive?path=" + QueryEscape(path), tar,
             "application/x-tar"),
         {200});
  }

  std::unique_ptr<Connection> ContainerAttach(const std::string& id, bool stdin) override {
    Request request =
        Ask(http::verb::post, ContainerPath(id) + "/attach?stream=1&stdin=" + (stdin ? "1" : "0") +
                                  "&stdout=1&stderr=1");
    // Asks the engine to hand over the raw connection after its answer.
    request.upgrade = true;
    Exchange exchange = Open(request);
    Expect(exchange, {101, 200});
    // 101 is the upgrade; older engines answer 200 and then stream in the same way.
    return exchange.TakeHijacked();
  }

  void ContainerStart(const std::string& id) override {
    // 304 means the container was already running.
    Call(Ask(http::verb::post, ContainerPath(id) + "/start"), {204, 304});
  }

  void ContainerResize(const std::string& id, int height, int width) override {
    Call(Ask(http::verb::post, ContainerPath(id) + "/resize?h=" + std::to_string(height) +
                                   "&w=" + std::to_string(width)),
         {200, 204});
  }

  void ContainerKill(const std::string& id, const std::string& signal) override {
    Call(Ask(http::verb::post, ContainerPath(id) + "/kill?signal=" + QueryEscape(signal)), {204});
  }

  // Connections are never kept between calls, so there is nothing to drop.
  void CloseIdleConnections() override {}

 private:
  static std::string ImagePath(const std::string& reference) {
    return "/images/" + CheckReference(reference);
  }
  static std::string ContainerPath(const std::string& id) {
    return "/containers/" + CheckContainerId(id);
  }

  Exchange Open(const Request& request) {
    return Exchange(Socket::Dial(endpoint_, tls_.get(), dial_limit_), HostHeader(endpoint_),
                    request);
  }
  // Any status outside ok ends in exchange.Fail, whose errors the header describes (NotFoundError
  // for 404, ConflictError for 409).
  static void Expect(Exchange& exchange, std::initializer_list<unsigned> ok) {
    for (unsigned status : ok) {
      if (exchange.status() == status) return;
    }
    exchange.Fail();
  }
  void Call(const Request& request, std::initializer_list<unsigned> ok) {
    Exchange exchange = Open(request);
    Expect(exchange, ok);
    // Reads the body to its end so that the exchange completes before the connection is released.
    exchange.ReadBody();
  }

  Endpoint endpoint_;
  std::chrono::milliseconds dial_limit_;
  std::shared_ptr<SSL_CTX> tls_;
};

}  // namespace

std::unique_ptr<Client> NewClient(const Endpoint& endpoint, std::chrono::milliseconds dial_limit) {
  return std::make_unique<EngineClient>(endpoint, dial_limit);
}

std::unique_ptr<Client> Client::FromEnvironment() {
  // Reads DOCKER_HOST and the TLS variables through ProcessEnv; the engine is not contacted until
  // the first call.
  return NewClient(EndpointFromEnvironment([](const char* name) { return ProcessEnv(name); }));
}

}  // namespace orvo::docker::engine
