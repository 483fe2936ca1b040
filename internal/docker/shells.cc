/*
 * Builds the RunConfig for each of the three tool containers. The MySQL shell gets its password
 * from an option file uploaded to /tmp with mode 0600, and its cmd points mysql at that file.
 * Redis and Adminer get host and port through arguments or environment, with a default when the
 * port is empty.
 */
#include "internal/docker/shells.h"

#include "internal/docker/option_file.h"

namespace orvo::docker {
namespace {

// An empty value takes the fallback: "" gives "6379", while "40000" is kept.
std::string OrDefault(const std::string& value, const char* fallback) {
  return value.empty() ? fallback : value;
}

}  // namespace

RunConfig MySQLShellConfig(const MySQLShellParams& p, const std::string& image) {
  // The path is built from the same directory and name as the files entry below, so mysql reads
  // exactly the uploaded file: "/tmp/orvo-client.cnf".
  std::vector<std::string> cmd{
      "--defaults-extra-file=" + std::string(kOptionFileDirectory) + "/" + kOptionFileName,
      "-h",
      kHostAlias,
      "-P",
      p.port,
      "-u",
      p.username};
  // "-A" is only added alongside "-D", so a shell without a database gets neither.
  if (!p.database.empty()) cmd.insert(cmd.end(), {"-D", p.database, "-A"});
  return {.image_tag = image,
          .entrypoint = std::vector<std::string>{"mysql"},
          .container_prefix = "mysql",
          .out = p.out,
          .in = p.in,
          .cmd = std::move(cmd),
          .files = {{.directory = kOptionFileDirectory,
                     .name = kOptionFileName,
                     .content = ClientOptionFile(p.password),
                     .mode = 0600}}};
}

RunConfig RedisShellConfig(std::ostream& out, std::optional<int> in, const std::string& port,
                           const std::string& image) {
  // Port bindings are disabled outright, so none are published even if some were added.
  return {.image_tag = image,
          .entrypoint = std::vector<std::string>{"redis-cli"},
          .container_prefix = "redis",
          .out = out,
          .in = in,
          .cmd = std::vector<std::string>{"-h", kHostAlias, "-p", OrDefault(port, "6379")},
          .disable_port_bindings = true};
}

RunConfig AdminerConfig(const AdminerParams& p, const std::string& image) {
  // No entrypoint or cmd, so the image's own start runs; the container port is given without a
  // protocol, and the run tests show "/tcp" added to it.
  return {.image_tag = image,
          .out = p.out,
          .env = {"ADMINER_DESIGN=" + p.design,
                  "ADMINER_DEFAULT_SERVER=" + std::string(kHostAlias) + ":" +
                      OrDefault(p.database_port, "3306"),
                  "ADMINER_DEFAULT_USER=" + p.username, "ADMINER_DEFAULT_PASSWORD=" + p.password,
                  "ADMINER_DEFAULT_DATABASE=" + p.database},
          .port_bindings = {
              {.host_ip = "127.0.0.1", .host_port = p.web_port, .container_port = "8080"}}};
}

}  // namespace orvo::docker
