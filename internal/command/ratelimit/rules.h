// The control plane's rate-limit rules, as the commands of `rate-limit` reach them.
#pragma once

#include <grpcpp/channel.h>

#include <exception>
#include <memory>
#include <string>

#include "sdk/api/controlplane/v202310/rate_limit.grpc.pb.h"

namespace orvo::command::ratelimitcmd {

namespace cp = corvana::stellarch::controlplane::v202310;

using CreateRequest = cp::RateLimitServiceCreateRuleRequest;

// One call per method, each on a context of its own; failures throw rpc::StatusError unchanged.
class RuleService {
 public:
  explicit RuleService(const std::shared_ptr<::grpc::Channel>& controlplane);

  void Create(const CreateRequest& request);
  void Delete(const std::string& id);
  cp::RateLimitRule Get(const std::string& id);
  // In the control plane's order.
  cp::RateLimitServiceListRulesResponse List();

 private:
  std::unique_ptr<cp::RateLimitService::Stub> stub_;
};

// The request that creates `rule`: all its fields but the creation time.
CreateRequest CreateRequestOf(const cp::RateLimitRule& rule);

// Whether a failed creation was refused because a rule with that id exists already.
bool IsDuplicate(const std::exception& error);

// Asks a yes-or-no question answered "Yes" or "No", starting at no; any failure of the
// question counts as no.
bool AskYesNo(const std::string& question);

}  // namespace orvo::command::ratelimitcmd
