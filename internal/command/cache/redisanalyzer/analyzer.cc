#include "internal/command/cache/redisanalyzer/analyzer.h"

#include <hiredis/hiredis.h>

#include <chrono>
#include <deque>

#include "internal/command/cache/redisanalyzer/poller.h"
#include "internal/command/cache/redisanalyzer/scan_page.h"
#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks for requests past that time while none of its sockets is ready.
constexpr auto kTick = std::chrono::milliseconds(100);
// The page size the scan asks for; the server may answer with a few more or fewer.
constexpr size_t kScanCount = 1000;
// What answers may be. A SCAN page has about kScanCount keys; far more, or far longer keys, are
// a server that wants the memory of the machine: memory stays bounded by one page.
constexpr int64_t kMaxScanKeys = 100000;
constexpr AnswerShape kScanAnswer{
    .containers = true, .max_items = kMaxScanKeys + 3, .max_bytes = int64_t{64} << 20};
// MEMORY USAGE answers with a size, nil for a key that has gone, or an error.
constexpr AnswerShape kMemoryUsageAnswer{.containers = false, .max_items = 1, .max_bytes = 1 << 17};
// After a worker failed to connect, how long no worker tries again: connecting holds up the
// loop, and a cache that is gone must not hold it up once per key.
constexpr auto kConnectBackoff = std::chrono::seconds(1);

}  // namespace

// One worker: its connection, made on its first key, and the key in flight.
struct Analyzer::Worker {
  Worker(int number, const RedisAddress& address)
      : id(number), connection(address, kMemoryUsageAnswer) {}

  const int id;  // its socket's number in the loop
  RedisConnection connection;
  bool busy = false;
  std::string key;  // its buffer serves key after key
  size_t hash_at = 0, hash_length = 0, prefix_at = 0, prefix_length = 0;
  Clock::time_point deadline;

  std::string_view hash() const { return std::string_view(key).substr(hash_at, hash_length); }
  std::string_view prefix() const { return std::string_view(key).substr(prefix_at, prefix_length); }
};

// The scan and the workers of one analysis, on one event loop. Socket number kWorkers is the
// scan's; the others are the workers'.
class Analyzer::Loop {
 public:
  explicit Loop(Analyzer& analyzer)
      : a_(analyzer), timeout_(analyzer.requestTimeout), scanner_(analyzer.conn, kScanAnswer) {
    for (int i = 0; i < kWorkers; ++i) {
      workers_.push_back(std::make_unique<Worker>(i, analyzer.conn));
      idle_.push_back(i);
    }
  }

  void Run() {
    Step("get keys from cache", [&] { scanner_.Connect(); });
    poller_.Watch(scanner_.fd(), kWorkers, false);
    for (;;) {
      if (scan_ == Scan::kReady && queued_ + kScanCount <= kQueueCapacity) AskForPage();
      HandOutKeys();
      if (scan_ == Scan::kEnded && queued_ == 0 && idle_.size() == workers_.size()) break;
      for (const Poller::Event& event : poller_.Wait(kTick)) {
        if (event.id == kWorkers) {
          OnScanner(event);
        } else {
          OnWorker(*workers_[event.id], event);
        }
      }
      ExpireRequests();
    }
    a_.totalKeys.store(total_);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  enum class Scan { kReady, kWaiting, kEnded };

  void AskForPage() {
    if (!scanner_.Send({"SCAN", cursor_, "MATCH", "*", "COUNT", "1000"})) {
      return ScanFailed(Error(scanner_.failure()));
    }
    poller_.Watch(scanner_.fd(), kWorkers, scanner_.wants_write());
    scan_ = Scan::kWaiting;
    scan_deadline_ = Clock::now() + timeout_;
  }

  void OnScanner(const Poller::Event& event) {
    if (event.writable && !scanner_.Write()) return ScanFailed(Error(scanner_.failure()));
    if (!scanner_.wants_write()) poller_.Watch(scanner_.fd(), kWorkers, false);
    if (!event.readable) return;
    // Between pages the server has nothing to say: what it sends then is refused as such.
    if (!scanner_.Read()) return ScanFailed(Error(scanner_.failure()));
    try {
      Reply reply = scanner_.Next();
      if (!reply) return;
      ScanPage page(std::move(reply));
      // Counted before they are queued, so that no worker has taken more than the scan gave.
      total_ += static_cast<int64_t>(page.size());
      a_.totalKeys.store(total_);
      queued_ += page.size();
      cursor_ = page.cursor();
      pages_.push_back(std::move(page));
      if (cursor_ != "0") {
        scan_ = Scan::kReady;
      } else {
        // Nothing more is asked; what the server might still send is not read.
        scan_ = Scan::kEnded;
        poller_.Forget(scanner_.fd());
      }
    } catch (const std::exception& error) {
      ScanFailed(error);
    }
  }

  // Ends the scan; the workers still finish the keys already queued.
  void ScanFailed(const std::exception& cause) {
    failure_ = std::make_exception_ptr(
        Wrap("get keys from cache", cause, std::make_exception_ptr(Error(cause.what()))));
    scan_ = Scan::kEnded;
    poller_.Forget(scanner_.fd());
    scanner_.Close();
  }

  // Gives every idle worker the next key of the shops' shape, dropping the others.
  void HandOutKeys() {
    while (!idle_.empty() && queued_ > 0) {
      Worker& worker = *workers_[idle_.back()];
      const std::string_view key = pages_.front().key(next_++);
      const bool counted = a_.process(worker, key);
      if (--queued_, next_ == pages_.front().size()) {
        pages_.pop_front();
        next_ = 0;
      }
      if (counted && Start(worker)) {
        idle_.pop_back();
      } else if (counted) {
        a_.measured(worker, std::nullopt);
      }
    }
  }

  // Sends MEMORY USAGE of the worker's key, connecting first when it has no connection.
  bool Start(Worker& worker) {
    RedisConnection& c = worker.connection;
    if (!c.connected()) {
      if (Clock::now() < connect_again_) return false;
      try {
        c.Connect();
      } catch (const Error&) {
        connect_again_ = Clock::now() + kConnectBackoff;
        return false;
      }
    }
    if (!c.Send({"MEMORY", "USAGE", worker.key})) {
      Drop(worker);
      return false;
    }
    poller_.Watch(c.fd(), worker.id, c.wants_write());
    worker.busy = true;
    worker.deadline = Clock::now() + timeout_;
    return true;
  }

  void OnWorker(Worker& worker, const Poller::Event& event) {
    // Between requests only a server that hangs up makes the socket ready: let it go, and
    // connect again for the next key.
    if (!worker.busy) return Drop(worker);
    RedisConnection& c = worker.connection;
    if (event.writable && !c.Write()) return Finish(worker, std::nullopt, true);
    if (!event.readable) return;
    if (!c.Read()) return Finish(worker, std::nullopt, true);
    Reply reply;
    try {
      reply = c.Next();
    } catch (const Error&) {
      return Finish(worker, std::nullopt, true);
    }
    if (!reply) return;
    // An error answer, or none for a key that has gone since the scan, gives no size.
    if (reply->type == REDIS_REPLY_INTEGER) return Finish(worker, reply->integer, false);
    Finish(worker, std::nullopt, false);
  }

  void Finish(Worker& worker, std::optional<int64_t> size, bool broken) {
    if (broken) Drop(worker);
    worker.busy = false;
    idle_.push_back(worker.id);
    a_.measured(worker, size);
  }

  void Drop(Worker& worker) {
    if (worker.connection.connected()) poller_.Forget(worker.connection.fd());
    worker.connection.Close();
  }

  void ExpireRequests() {
    const Clock::time_point now = Clock::now();
    if (scan_ == Scan::kWaiting && now > scan_deadline_) ScanFailed(Error("i/o timeout"));
    for (auto& worker : workers_) {
      if (worker->busy && now > worker->deadline) Finish(*worker, std::nullopt, true);
    }
  }

  Analyzer& a_;
  const std::chrono::milliseconds timeout_;
  Poller poller_;
  RedisConnection scanner_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<int> idle_;
  Scan scan_ = Scan::kReady;
  std::string cursor_ = "0";
  Clock::time_point scan_deadline_;
  Clock::time_point connect_again_;
  std::deque<ScanPage> pages_;  // the queue: keys scanned and not yet taken
  size_t next_ = 0;             // the first key of the front page not yet taken
  size_t queued_ = 0;
  int64_t total_ = 0;
  std::exception_ptr failure_;
};

Analyzer::Analyzer(RedisAddress address, std::chrono::milliseconds request_timeout)
    : conn(std::move(address)), requestTimeout(request_timeout) {}

void Analyzer::Analyze() { Loop(*this).Run(); }

bool Analyzer::process(Worker& worker, std::string_view key) {
  ++processedKeys;
  const std::optional<KeyParts> parts = keyPattern.Match(key);
  if (!parts) return false;
  Add(versionKeyCount.Counter(parts->version_hash), 1);
  Add(instanceKeyCount.Counter(parts->prefix), 1);
  worker.key.assign(key);
  worker.hash_at = static_cast<size_t>(parts->version_hash.data() - key.data());
  worker.hash_length = parts->version_hash.size();
  worker.prefix_at = static_cast<size_t>(parts->prefix.data() - key.data());
  worker.prefix_length = parts->prefix.size();
  return true;
}

void Analyzer::measured(Worker& worker, std::optional<int64_t> size) {
  if (!size) return;
  Add(versionKeySize.Counter(worker.hash()), *size);
  Add(instanceKeySize.Counter(worker.prefix()), *size);
  RaiseTo(instanceLargestKeySize.Counter(worker.prefix()), *size);
  Add(totalSize, *size);
  updateTopLargestKeys(worker.key, worker.prefix(), *size);
}

void Analyzer::updateTopLargestKeys(std::string_view name, std::string_view prefix, int64_t size) {
  topLargestKeys.Offer(name, prefix, size);
}

}  // namespace orvo::command::cachecmd::redisanalyzer
