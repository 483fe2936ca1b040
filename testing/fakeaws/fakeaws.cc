#include "testing/fakeaws/fakeaws.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/error.h"

extern char** environ;

namespace orvo::fakeaws {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line the fake prints, or empty when it ends (or stays silent for a minute) first.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 60'000) <= 0 || ::read(fd, &c, 1) != 1) return {};
    line += c;
  }
  line.pop_back();
  return line;
}

}  // namespace

FakeAws::FakeAws(const nlohmann::json& data) {
  std::string pattern = (std::filesystem::temp_directory_path() / "fakeaws-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw Error("fakeaws: cannot make a directory");
  dir_ = pattern;
  std::ofstream(dir_ + "/data.json") << data.dump();

  int out[2];
  if (::pipe(out) != 0) throw Error("fakeaws: pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string stderr_path = dir_ + "/stderr";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string data_path = dir_ + "/data.json";
  std::string log_path = dir_ + "/requests.jsonl";
  std::vector<std::string> args = {"/usr/bin/python3", "-B",    ORVO_FAKEAWS_SCRIPT,
                                   "--port",           "0",     "--data",
                                   data_path,          "--log", log_path};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string line = rc == 0 ? ReadLine(out[0]) : std::string();
  ::close(out[0]);
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) {
    std::string why = ReadFile(stderr_path);
    Stop();
    throw Error("fakeaws did not start (needs /usr/bin/python3 with python3-botocore): " + why);
  }
}

FakeAws::~FakeAws() { Stop(); }

void FakeAws::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
  }
}

std::string FakeAws::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<nlohmann::json> FakeAws::Requests() const {
  std::vector<nlohmann::json> requests;
  std::istringstream lines(ReadFile(dir_ + "/requests.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) requests.push_back(nlohmann::json::parse(line));
  }
  return requests;
}

std::vector<nlohmann::json> FakeAws::Requests(const std::string& operation) const {
  std::vector<nlohmann::json> matching;
  for (nlohmann::json& request : Requests()) {
    if (request.value("operation", "") == operation) matching.push_back(std::move(request));
  }
  return matching;
}

}  // namespace orvo::fakeaws
