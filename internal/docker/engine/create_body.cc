/*
 * Builds the JSON body of a container create request from a ContainerConfig as an ordered JSON
 * object, so keys come out in insertion order; the host settings are gathered first and nested
 * under HostConfig at the end.
 */
#include "internal/docker/engine/create_body.h"

#include <nlohmann/json.hpp>

namespace orvo::docker::engine {

std::string CreateBody(const ContainerConfig& config) {
  nlohmann::ordered_json host_config = {
      {"AutoRemove", config.auto_remove},
      {"ExtraHosts", config.extra_hosts},
      {"PortBindings", nlohmann::ordered_json::object()},
  };
  nlohmann::ordered_json exposed = nlohmann::ordered_json::object();
  for (const PortBinding& binding : config.port_bindings) {
    // Bindings that share a container port append to the same array, so two of them give one key
    // holding two host entries.
    host_config["PortBindings"][binding.container_port].push_back(
        {{"HostIp", binding.host_ip}, {"HostPort", binding.host_port}});
    exposed[binding.container_port] = nlohmann::ordered_json::object();
  }
  if (config.console_size) {
    host_config["ConsoleSize"] = {config.console_size->height, config.console_size->width};
  }
  nlohmann::ordered_json body = {{"Image", config.image}};
  if (config.entrypoint) body["Entrypoint"] = *config.entrypoint;
  if (config.cmd) body["Cmd"] = *config.cmd;
  body["Env"] = config.env;
  body["Tty"] = config.tty;
  body["OpenStdin"] = config.open_stdin;
  // Opening stdin, closing it after one attach and attaching it all follow the single open_stdin
  // flag.
  body["StdinOnce"] = config.open_stdin;
  body["AttachStdin"] = config.open_stdin;
  body["AttachStdout"] = config.attach_output;
  body["AttachStderr"] = config.attach_output;
  body["ExposedPorts"] = exposed;
  body["HostConfig"] = host_config;
  return body.dump();
}

}  // namespace orvo::docker::engine
