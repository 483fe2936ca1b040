#include "internal/command/cache/redisanalyzer/redis_connection.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>

#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

// Bounds on a cache that stops answering, so that the analysis ends instead of hanging.
constexpr timeval kConnectTimeout{5, 0};
constexpr timeval kCommandTimeout{3, 0};

struct ReplyDeleter {
  void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

std::string_view Text(const redisReply* reply) { return {reply->str, reply->len}; }

int ParsePort(const std::string& port) {
  int value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (error != std::errc() || end != port.data() + port.size() || value < 0 || value > 65535) {
    throw Error("invalid port \"" + port + "\"");
  }
  return value;
}

}  // namespace

RedisConnection::RedisConnection(RedisAddress address) : address_(std::move(address)) {}

RedisConnection::~RedisConnection() { Drop(); }

void RedisConnection::Drop() {
  if (context_ != nullptr) redisFree(context_);
  context_ = nullptr;
}

redisContext* RedisConnection::Connected() {
  if (context_ != nullptr) return context_;
  const std::string where = "dial " + address_.host + ":" + address_.port;
  const int port = Step(where, [&] { return ParsePort(address_.port); });
  redisContext* context = redisConnectWithTimeout(address_.host.c_str(), port, kConnectTimeout);
  if (context == nullptr) throw Error(where + ": out of memory");
  if (context->err != 0) {
    const std::string cause = context->errstr;
    redisFree(context);
    throw Error(where + ": " + cause);
  }
  redisSetTimeout(context, kCommandTimeout);
  context_ = context;
  return context_;
}

ScanPage::ScanPage(redisReply* reply) : reply_(reply) {}
ScanPage::~ScanPage() {
  if (reply_ != nullptr) freeReplyObject(reply_);
}
ScanPage::ScanPage(ScanPage&& other) noexcept : reply_(std::exchange(other.reply_, nullptr)) {}
std::string_view ScanPage::cursor() const { return Text(reply_->element[0]); }
size_t ScanPage::size() const { return reply_->element[1]->elements; }
std::string_view ScanPage::key(size_t i) const { return Text(reply_->element[1]->element[i]); }

ScanPage RedisConnection::Scan(std::string_view cursor) {
  redisContext* context = Connected();
  Reply reply(static_cast<redisReply*>(
      redisCommand(context, "SCAN %b MATCH * COUNT 1000", cursor.data(), cursor.size())));
  if (!reply) {
    const std::string cause = context->errstr;
    Drop();
    throw Error(cause.empty() ? "no answer" : cause);
  }
  if (reply->type == REDIS_REPLY_ERROR) throw Error(std::string(Text(reply.get())));
  auto is_string = [](const redisReply* r) { return r->type == REDIS_REPLY_STRING; };
  if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2 || !is_string(reply->element[0]) ||
      reply->element[1]->type != REDIS_REPLY_ARRAY ||
      !std::all_of(reply->element[1]->element,
                   reply->element[1]->element + size_t{reply->element[1]->elements}, is_string)) {
    throw Error("unexpected answer to SCAN");
  }
  return ScanPage(reply.release());
}

std::optional<int64_t> RedisConnection::MemoryUsage(std::string_view key) {
  redisContext* context = nullptr;
  try {
    context = Connected();
  } catch (const Error&) {
    return std::nullopt;
  }
  Reply reply(
      static_cast<redisReply*>(redisCommand(context, "MEMORY USAGE %b", key.data(), key.size())));
  if (!reply) {
    Drop();
    return std::nullopt;
  }
  if (reply->type != REDIS_REPLY_INTEGER) return std::nullopt;
  return reply->integer;
}

}  // namespace orvo::command::cachecmd::redisanalyzer
