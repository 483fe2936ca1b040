#include "internal/docker/run.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "internal/docker/container_name.h"
#include "internal/docker/image_pull.h"
#include "internal/error.h"
#include "internal/output/colored_line.h"

namespace orvo::docker {
namespace {

void RedLine(std::ostream& out, const std::string& text) {
  output::ColoredLine(out, output::kRed, text);
}

engine::ContainerConfig ContainerConfigOf(const RunConfig& config, const RunSeams& seams) {
  engine::ContainerConfig container;
  container.name = ContainerName(config.container_prefix, seams.local_time());
  container.image = config.image_tag;
  container.entrypoint = config.entrypoint;
  container.cmd = config.cmd;
  container.env = config.env;
  container.open_stdin = config.in.has_value();
  container.attach_output = true;
  container.extra_hosts = {std::string(kHostAlias) + ":host-gateway"};
  container.auto_remove = true;
  if (!config.disable_port_bindings) {
    for (const auto& binding : config.port_bindings) {
      container.port_bindings.push_back({.host_ip = binding.host_ip,
                                         .host_port = binding.host_port,
                                         .container_port = binding.container_port + "/tcp"});
    }
  }
  return container;
}

void WaitUntilStopped(std::stop_token token) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  never.wait(lock, token, [] { return false; });
}

bool EndsWithEOF(std::string_view text) { return text.ends_with(" EOF"); }

// The name carries the time to the second, so two runs started in the same second (two
// terminals, a script) would collide: the later one takes the name with a counter.
std::string CreateUnderAFreeName(engine::Client& client, engine::ContainerConfig container) {
  constexpr int kTries = 10;
  const std::string name = container.name;
  for (int n = 2;; ++n) {
    try {
      return client.ContainerCreate(container);
    } catch (const engine::ConflictError&) {
      if (n > kTries) throw;
    }
    container.name = name + "-" + std::to_string(n);
  }
}

// The created container and the tasks that serve it, ended in reverse: the container killed
// first, so the streams see their end, then the tasks stopped and joined, and only then the
// attach connection closed: a streaming task still reading it would take our own close for a
// failure of the stream.
struct CreatedContainer {
  CreatedContainer(std::shared_ptr<engine::Client> client, std::string id, std::ostream& out)
      : client(std::move(client)), id(std::move(id)), out(out) {}
  ~CreatedContainer() {
    if (!killed) Kill(/*report=*/false);
    follow_size.request_stop();
    if (streaming.joinable()) {
      streaming.request_stop();
      streaming.join();
    }
    if (attach) attach->Close();
  }

  void Kill(bool report) {
    killed = true;
    try {
      client->ContainerKill(id, "SIGKILL");
    } catch (const std::exception& e) {
      if (report) RedLine(out, std::string("Error stopping container: ") + e.what());
    }
  }

  std::shared_ptr<engine::Client> client;
  const std::string id;
  std::ostream& out;
  bool killed = false;
  std::stop_source follow_size;
  std::shared_ptr<engine::Connection> attach;
  std::jthread streaming;
};

}  // namespace

void Run(std::stop_token stop, const RunConfig& config, const RunSeams& seams) {
  std::shared_ptr<engine::Client> client = Step("create Docker client", seams.make_client);
  Step("ensure image exists",
       [&] { EnsureImageExistsWithProgress(*client, config.image_tag, config.out); });

  engine::ContainerConfig container = ContainerConfigOf(config, seams);
  std::unique_ptr<Terminal> terminal;
  if (config.in) {
    terminal = seams.make_terminal(*config.in, config.out);
    container.tty = terminal->InputIsTerminal();
    if (container.tty) {
      auto size = Step("get terminal size", [&] { return terminal->Size(); });
      if (size.height > 0 && size.width > 0) container.console_size = size;
    }
  }

  auto interrupts = seams.catch_interrupts(stop);
  CreatedContainer created(
      client, Step("create container", [&] { return CreateUnderAFreeName(*client, container); }),
      config.out);
  const std::string& id = created.id;
  for (const auto& file : config.files) {
    Step("upload file to container", [&] {
      client->CopyToContainer(id, file.directory,
                              seams.make_tar(file.name, file.content, file.mode));
    });
  }
  if (terminal && container.tty) terminal->FollowSize(created.follow_size.get_token(), client, id);
  if (terminal) {
    created.attach = Step("attach to container", [&] { return client->ContainerAttach(id, true); });
  }
  Step("start container", [&] { client->ContainerStart(id); });
  if (container.console_size) {
    // Engines before API 1.42 ignore the size given at create; a failure here only leaves the
    // default size until the window changes.
    try {
      client->ContainerResize(id, container.console_size->height, container.console_size->width);
    } catch (const std::exception&) {
    }
  }
  if (terminal) {
    created.streaming =
        std::jthread([&terminal, &created, &config, tty = container.tty](std::stop_token s) {
          try {
            terminal->Stream(s, created.attach, tty);
          } catch (const std::exception& e) {
            if (!EndsWithEOF(e.what()))
              RedLine(config.out, std::string("Error streaming: ") + e.what());
          }
        });
  }

  WaitUntilStopped(interrupts->token());
  created.Kill(/*report=*/true);
  client->CloseIdleConnections();
}

}  // namespace orvo::docker
