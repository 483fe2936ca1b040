// The figures bench/tunnel prints: `orvo tunnel` against the fake agent, and a plain loopback TCP
// relay as the yardstick in the same run. Run through GoogleTest for the tunnel fixture; it
// asserts nothing about speed, it prints.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "bench/tunnel_bench/loopback_listen.h"
#include "bench/tunnel_bench/record_relay.h"
#include "bench/tunnel_bench/syscalls.h"
#include "internal/utils/port.h"
#include "testing/net/raw_client.h"
#include "testing/tunnel/tunnel_test.h"

namespace orvo::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One MiB, 1048576 bytes; every "MB" figure printed divides by it, so 200 * kMB is 209715200 bytes
// and measures as 200.
constexpr size_t kMB = 1 << 20;

// Loops over recv until all `size` bytes are in; a zero return (peer closed) or an error gives
// false, so a short stream never counts as complete.
bool ReadFull(int fd, char* data, size_t size) {
  for (size_t got = 0; got < size;) {
    ssize_t n = recv(fd, data + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// MSG_NOSIGNAL makes a closed peer give an error return instead of a SIGPIPE that would end the
// bench; a failed or zero send gives false.
bool SendFull(int fd, const char* data, size_t size) {
  for (size_t sent = 0; sent < size;) {
    ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The destination: 'U' + a 4-byte tag, then bytes it counts; or 'D' + an 8-byte count of bytes
// it sends back.
class Sink {
 public:
  // Members initialise in declaration order, so Listen fills address_ before fd_ is set, and
  // thread_, declared last, starts Serve only once the mutex, map and vector exist.
  Sink() : fd_(Listen(address_)), thread_([this] { Serve(); }) {}
  // Shutting down and closing the listening socket makes the blocked accept fail, so Serve
  // returns; thread_ is joined before connections_, which only Serve appends to, so the vector is
  // no longer changing when it is walked.
  ~Sink() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    for (auto& t : connections_) t.join();
  }
  int port() const { return ntohs(address_.sin_port); }
  // Per upload tag: total bytes, the time the total first reached 1 MiB, and the time of the
  // latest receive.
  struct Progress {
    size_t bytes = 0;
    Clock::time_point first_mb, done;
  };
  // Waits until connection `tag` has delivered `bytes`, and gives its progress.
  Progress WaitFor(uint32_t tag, size_t bytes) {
    // Handle notifies changed_ after every receive; progress_[tag] inserts a zero entry for a tag
    // not seen yet, so waiting may begin before the sink accepts the connection.
    std::unique_lock lock(mutex_);
    // Bounded: a tunnel that died mid-way ends the bench with an error, not a hang.
    if (!changed_.wait_for(lock, 120s, [&] { return progress_[tag].bytes >= bytes; })) {
      throw std::runtime_error("the sink got " + std::to_string(progress_[tag].bytes) + " of " +
                               std::to_string(bytes) + " bytes");
    }
    // A copy taken under the lock, so later receives cannot change what the caller reads.
    return progress_[tag];
  }

 private:
  // One thread per accepted connection; the loop ends when accept fails after the destructor
  // closes fd_.
  void Serve() {
    while (true) {
      int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      connections_.emplace_back([this, client] { Handle(client); });
    }
  }
  // The first byte picks the mode: 'U' counts incoming bytes under the tag that follows, 'D' sends
  // back as many bytes as the 8-byte count asks.
  void Handle(int client) {
    char kind;
    if (ReadFull(client, &kind, 1) && kind == 'U') {
      uint32_t tag;
      // The tag arrives as the raw bytes of a uint32_t, exactly as Upload writes it, so both ends
      // read it in the same host byte order.
      ReadFull(client, reinterpret_cast<char*>(&tag), sizeof tag);
      std::vector<char> buffer(256 << 10);
      for (ssize_t n; (n = recv(client, buffer.data(), buffer.size(), 0)) > 0;) {
        std::lock_guard lock(mutex_);
        Progress& p = progress_[tag];
        // Taken before the addition, so first_mb is set once, on the receive that crosses 1 MiB:
        // 1015808 bytes plus a 65536-byte receive gives 1081344 and sets it.
        bool below = p.bytes < kMB;
        p.bytes += static_cast<size_t>(n);
        if (below && p.bytes >= kMB) p.first_mb = Clock::now();
        // Updated on every receive, so after the last one it holds the arrival time of the final
        // bytes.
        p.done = Clock::now();
        changed_.notify_all();
      }
    } else if (kind == 'D') {
      // Starts at 0, so a count that never arrives sends nothing.
      uint64_t count = 0;
      ReadFull(client, reinterpret_cast<char*>(&count), sizeof count);
      std::vector<char> buffer(64 << 10, 'd');
      // Sends 64 KiB at a time and a shorter last piece: a count of 100000 gives one send of 65536
      // and one of 34464. A failed send means the client is gone.
      for (uint64_t sent = 0; sent < count; sent += buffer.size()) {
        if (!SendFull(client, buffer.data(), std::min<uint64_t>(buffer.size(), count - sent)))
          break;
      }
    }
    // Closing is the download's end of stream; for an upload it follows the client's own close.
    close(client);
  }

  sockaddr_in address_;
  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint32_t, Progress> progress_;
  std::vector<std::thread> connections_;
  std::thread thread_;
};

// The yardstick: a plain relay from its port to the sink, one thread per direction.
class Relay {
 public:
  // Same order as Sink: address_ is filled by Listen before fd_ is set, and thread_, declared
  // last, starts after the rest.
  explicit Relay(int target)
      : target_(target), fd_(Listen(address_)), thread_([this] { Serve(); }) {}
  ~Relay() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    for (auto& t : pipes_) t.join();
  }
  int port() const { return ntohs(address_.sin_port); }

 private:
  void Serve() {
    while (true) {
      int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      // Heap-allocated so the pipe thread owns it and deletes it once both directions have ended,
      // which closes the upstream side.
      testing_support::RawClient* upstream = new testing_support::RawClient(target_);
      int up = upstream->fd();
      pipes_.emplace_back([client, up, upstream] {
        std::thread back([client, up] { Copy(up, client); });
        Copy(client, up);
        // A half close passes the client's end of stream to the sink, whose receive loop then ends
        // and closes; that ends the backward copy, so the join can return.
        shutdown(up, SHUT_WR);
        back.join();
        close(client);
        delete upstream;
      });
    }
  }
  // Copies until end of stream or a receive or send error; the half close that follows is left to
  // the caller.
  static void Copy(int from, int to) {
    std::vector<char> buffer(64 << 10);
    for (ssize_t n; (n = recv(from, buffer.data(), buffer.size(), 0)) > 0;) {
      if (!SendFull(to, buffer.data(), static_cast<size_t>(n))) return;
    }
  }
  int target_;
  sockaddr_in address_;
  int fd_;
  std::vector<std::thread> pipes_;
  std::thread thread_;
};

// Sends `bytes` tagged `tag` to the sink through `port`; returns when the sink has them all.
Sink::Progress Upload(Sink& sink, int port, uint32_t tag, size_t bytes) {
  // The 'U' header carries the tag as its raw 4 bytes, matching what Sink::Handle reads.
  testing_support::RawClient client(port);
  if (!client.connected()) throw std::runtime_error("cannot connect");
  std::string header = "U" + std::string(reinterpret_cast<const char*>(&tag), sizeof tag);
  client.Send(header);
  std::string chunk(64 << 10, 'u');
  // Only whole 64 KiB chunks are sent, so a size that is not a multiple of 65536 is rounded up;
  // 200 * kMB is exactly 3200 chunks.
  for (size_t sent = 0; sent < bytes; sent += chunk.size()) client.Send(chunk);
  return sink.WaitFor(tag, bytes);
}

// Everything before the last ')' is cut, because the process name may hold spaces or parentheses;
// "+ 2" skips ") ", which leaves field 3, the state, first. Fields 14 and 15 (user and system
// time, in clock ticks) are summed and divided by ticks per second.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Parses the number after "key:" on the first matching line; stol skips the spaces and stops at "
// kB". A key that is not found gives 0.
long StatusKb(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  }
  return 0;
}

// orvo itself, below the `timeout` that bounds it.
pid_t ChildOf(pid_t pid) {
  // The children of the main thread; only the first pid listed is read. The result stays 0 when
  // there are none or the file cannot be read.
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// Downloads `bytes` from the sink through `port`; returns when all arrived.
void Download(int port, size_t bytes) {
  testing_support::RawClient client(port);
  if (!client.connected()) throw std::runtime_error("cannot connect");
  // The count goes out as the raw 8 bytes of a uint64_t, matching Sink::Handle.
  uint64_t count = bytes;
  client.Send("D" + std::string(reinterpret_cast<const char*>(&count), sizeof count));
  for (size_t got = 0; got < bytes;) {
    // Asks for at most 256 KiB and never more than remains; an empty read is taken as the stream
    // ending.
    size_t n = client.Read(std::min<size_t>(256 << 10, bytes - got)).size();
    if (n == 0) throw std::runtime_error("download ended early");
    got += n;
  }
}

// The fake agent's counts of what orvo sent it: stream messages and acknowledgements.
struct AgentCounts {
  // Doubles because the figures come from JSON numbers and are divided by megabytes.
  double stream = 0, acks = 0;
};

// Puts the record-counting relay between orvo and the fake agent.
class TunnelBench : public testing_support::TunnelTest {
 protected:
  std::string SessionStreamUrl() override {
    std::string url = agent().StreamUrl();  // wss://127.0.0.1:<port>/...
    size_t colon = url.find(':', 6), slash = url.find('/', colon);
    relay_ = std::make_unique<RecordRelay>(std::stoi(url.substr(colon + 1, slash - colon - 1)));
    return url.substr(0, colon + 1) + std::to_string(relay_->port()) + url.substr(slash);
  }
  RecordRelay& records() { return *relay_; }

  // Remembers how many "stats" events exist, signals the fake agent, then polls every 5 ms for up
  // to 10 s until a new one appears, and reads the newest.
  AgentCounts Counts() {
    size_t before = agent().Events("stats").size();
    kill(agent().pid(), SIGUSR1);
    std::vector<nlohmann::json> stats;
    for (auto give_up = Clock::now() + 10s; (stats = agent().Events("stats")).size() == before;) {
      if (Clock::now() > give_up) throw std::runtime_error("the fake agent wrote no statistics");
      std::this_thread::sleep_for(5ms);
    }
    return {stats.back()["client_stream"].get<double>(), stats.back()["client_acks"].get<double>()};
  }

 private:
  std::unique_ptr<RecordRelay> relay_;
};

TEST_F(TunnelBench, Figures) {
  Sink sink;
  // The fake agent's destination is the sink, so tunnel traffic ends at the same counter the plain
  // relay feeds.
  testing_support::Env env = StartFakes({"-dest", "127.0.0.1:" + std::to_string(sink.port())});
  std::string port = utils::GetFreePort();
  auto tunnel =
      StartTunnel({"tunnel", "sink.internal", "9", "--random-port=false", "--port", port}, env);
  // The CPU, memory and strace figures need orvo's own pid, not that of the process that launched
  // it.
  pid_t orvo = ChildOf(tunnel->pid());
  ASSERT_GT(orvo, 0);
  int local = std::stoi(port);
  uint32_t tag = 0;

  // Throughput, CPU per MB of both ends and their ratio, and what orvo put on the wire per MiB
  // (data-channel messages and TLS records; the fake agent counts acknowledgements apart).
  auto measure = [&](const char* label, auto&& run, size_t bytes) {
    // Orvo's CPU is read again before the second Counts call, so the agent's work in answering
    // that signal stays out of the CPU figures; the ratio is 0 when the agent used no measurable
    // CPU.
    double orvo_cpu = CpuSeconds(orvo), agent_cpu = CpuSeconds(agent().pid());
    AgentCounts counts = Counts();
    uint64_t records_before = records().records();
    auto begin = Clock::now();
    run();
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    // 200 * kMB gives 200, so the rates and per-MB figures are in MiB units.
    double mb = static_cast<double>(bytes) / kMB;
    double orvo_ms = (CpuSeconds(orvo) - orvo_cpu) * 1000 / mb;
    double agent_ms = (CpuSeconds(agent().pid()) - agent_cpu) * 1000 / mb;
    AgentCounts after = Counts();
    std::printf(
        "%-34s %8.1f MB/s   CPU per MB: orvo %.2f ms, fake agent %.2f ms (%.3fx)\n"
        "%-34s per MiB from orvo: %.0f stream messages, %.0f acknowledgements, %.0f TLS records\n",
        label, mb / seconds, orvo_ms, agent_ms, agent_ms > 0 ? orvo_ms / agent_ms : 0, "",
        (after.stream - counts.stream) / mb, (after.acks - counts.acks) / mb,
        static_cast<double>(records().records() - records_before) / mb);
    return mb / seconds;
  };

  // Each upload takes a fresh tag because progress_ keeps adding per tag; a reused tag would
  // already hold enough bytes, and WaitFor would return at once.
  Relay relay(sink.port());
  double relay_rate = 0;
  {
    auto begin = Clock::now();
    Upload(sink, relay.port(), ++tag, 200 * kMB);
    // The 200 matches the 200 * kMB uploaded, measured from the connect to the sink having it all.
    relay_rate = 200 / std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf("%-34s %8.1f MB/s\n", "plain loopback relay, 200 MB", relay_rate);
  }
  double single = measure(
      "orvo tunnel upload, 200 MB", [&] { Upload(sink, local, ++tag, 200 * kMB); }, 200 * kMB);
  std::printf("%-34s %8.4f of the relay\n", "", single / relay_rate);

  // One slot per upload thread, each written by its own thread only, read after all are joined.
  std::vector<Sink::Progress> results(10);
  measure(
      "orvo tunnel, 10 x 20 MB at once",
      [&] {
        std::vector<std::thread> uploads;
        // The ten tags are reserved before any thread starts, so the threads never touch `tag`;
        // each one takes `i` by value.
        uint32_t first = tag + 1;
        tag += 10;
        for (uint32_t i = 0; i < 10; ++i) {
          uploads.emplace_back([&, i] { results[i] = Upload(sink, local, first + i, 20 * kMB); });
        }
        for (auto& t : uploads) t.join();
      },
      200 * kMB);
  // Interleaving holds when the latest time any connection reached its first MiB comes before the
  // earliest time any connection finished.
  Clock::time_point first_done = results[0].done, last_first_mb = results[0].first_mb;
  for (const auto& r : results) {
    first_done = std::min(first_done, r.done);
    last_first_mb = std::max(last_first_mb, r.first_mb);
  }
  // Interleaved: every connection had its first MB through before any one finished.
  std::printf("%-34s %s\n", "interleaved", last_first_mb < first_done ? "yes" : "no");

  measure(
      "orvo tunnel download, 200 MB", [&] { Download(local, 200 * kMB); }, 200 * kMB);

  // A short upload and download under strace, apart from the timed runs it would slow down.
  auto count_calls = [&](const char* direction, const std::function<void()>& run) {
    // strace is attached only for this run, after the timed measurements, so its slowing of orvo
    // does not reach them.
    auto calls = Syscalls(orvo, run);
    if (!calls) {
      std::printf("%-34s not measured (strace missing or not permitted)\n",
                  "orvo write system calls");
      return;
    }
    auto per_mib = [&](std::initializer_list<const char*> names) {
      // Both traced runs move 20 MiB, hence the division by 20.
      return static_cast<double>(CallsOf(*calls, names)) / 20;
    };
    std::printf("%-34s %.0f per MiB %s (strace -c -f, 20 MB)\n", "orvo write system calls",
                per_mib({"write", "writev", "sendmsg", "sendto", "sendmmsg"}), direction);
    std::printf("%-34s %.0f reads, %.0f epoll waits per MiB\n", "",
                per_mib({"read", "readv", "recvfrom", "recvmsg", "recvmmsg"}),
                per_mib({"epoll_wait", "epoll_pwait"}));
  };
  count_calls("uploaded", [&] { Upload(sink, local, ++tag, 20 * kMB); });
  count_calls("downloaded", [&] { Download(local, 20 * kMB); });

  // A local client that reads slowly: the agent keeps sending, orvo must not buffer it all.
  {
    // Asks for 100 MiB but reads at most 64 KiB every 5 ms (about 12.5 MiB/s), stopping at 20 MiB
    // or after 10 s. The RSS figure is taken while the rest is still pending.
    testing_support::RawClient client(local);
    uint64_t count = 100 * kMB;
    client.Send("D" + std::string(reinterpret_cast<const char*>(&count), sizeof count));
    size_t got = 0;
    auto begin = Clock::now();
    while (got < 20 * kMB && Clock::now() - begin < 10s) {
      got += client.Read(64 << 10).size();
      std::this_thread::sleep_for(5ms);
    }
    std::printf("%-34s %zu MB read in %.1f s, orvo RSS now %ld kB\n", "slow local reader",
                got / kMB, std::chrono::duration<double>(Clock::now() - begin).count(),
                StatusKb(orvo, "VmRSS"));
  }
  // VmHWM is the peak resident size over orvo's whole life so far; the target is printed, not
  // asserted.
  std::printf("%-34s %ld kB (target: under 61440 kB)\n", "orvo peak RSS", StatusKb(orvo, "VmHWM"));
  // The one check on orvo in this test: Interrupt must give 0; no speed figure above is asserted.
  EXPECT_EQ(tunnel->Interrupt(), 0);
}

}  // namespace
}  // namespace orvo::bench
