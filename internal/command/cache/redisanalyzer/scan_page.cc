/*
 * Takes ownership of one parsed reply and checks its whole shape once, in the constructor, so the
 * accessors can index into it without further checks. The cursor and keys are views into that
 * reply and stay valid as long as the page lives.
 */
#include "internal/command/cache/redisanalyzer/scan_page.h"

#include <hiredis/hiredis.h>

#include <algorithm>

#include "internal/encoding/quote.h"
#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

std::string_view Text(const redisReply* reply) { return {reply->str, reply->len}; }
bool IsText(const redisReply* reply) { return reply->type == REDIS_REPLY_STRING; }

}  // namespace

ScanPage::ScanPage(Reply reply) : reply_(std::move(reply)) {
  const redisReply* r = reply_.get();
  // The server's own text, shown as it is unless it could act on the terminal.
  if (r->type == REDIS_REPLY_ERROR) throw Error(encoding::QuoteUnprintable(std::string(Text(r))));
  // The answer must be an array of two: the cursor as a string, then an array in which every
  // element is a string. Nil or integer elements anywhere are refused.
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || !IsText(r->element[0]) ||
      r->element[1]->type != REDIS_REPLY_ARRAY ||
      !std::all_of(r->element[1]->element, r->element[1]->element + r->element[1]->elements,
                   IsText)) {
    throw Error("unexpected answer to SCAN");
  }
}

std::string_view ScanPage::cursor() const { return Text(reply_->element[0]); }
size_t ScanPage::size() const { return reply_->element[1]->elements; }
// `i` must be below size().
std::string_view ScanPage::key(size_t i) const { return Text(reply_->element[1]->element[i]); }

}  // namespace orvo::command::cachecmd::redisanalyzer
