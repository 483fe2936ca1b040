/*
 * Wraps the RateLimitService stub in one blocking call per method, each with its own
 * ClientContext, and adds helpers for copying a rule into a create request, spotting a duplicate
 * id and asking yes or no.
 */
#include "internal/command/ratelimit/rules.h"

#include "internal/rpc/call.h"
#include "internal/ui/term/confirm_field.h"
#include "internal/ui/term/form.h"

namespace orvo::command::ratelimitcmd {

// The stub is built once from the channel and shared by every call.
RuleService::RuleService(const std::shared_ptr<::grpc::Channel>& controlplane)
    : stub_(cp::RateLimitService::NewStub(controlplane)) {}

void RuleService::Create(const CreateRequest& request) {
  ::grpc::ClientContext context;
  // Failures come out as exceptions, as the replace tests show, and ReplaceRule relies on that to
  // catch them.
  rpc::Call(*stub_, &cp::RateLimitService::Stub::CreateRule, context, request);
}

void RuleService::Delete(const std::string& id) {
  ::grpc::ClientContext context;
  cp::RateLimitServiceDeleteRuleRequest request;
  request.set_id(id);
  rpc::Call(*stub_, &cp::RateLimitService::Stub::DeleteRule, context, request);
}

cp::RateLimitRule RuleService::Get(const std::string& id) {
  ::grpc::ClientContext context;
  cp::RateLimitServiceGetRuleRequest request;
  request.set_id(id);
  return rpc::Call(*stub_, &cp::RateLimitService::Stub::GetRule, context, request).rule();
}

cp::RateLimitServiceListRulesResponse RuleService::List() {
  ::grpc::ClientContext context;
  return rpc::Call(*stub_, &cp::RateLimitService::Stub::ListRules, context,
                   cp::RateLimitServiceListRulesRequest(),
                   &cp::RateLimitServiceListRulesResponse::rules_size);
}

// Copies id, method, path, limit, identifiers, priority, conditions and stage; createdAt is not
// carried over, which lets ReplaceRule recreate a deleted rule from what it read.
CreateRequest CreateRequestOf(const cp::RateLimitRule& rule) {
  CreateRequest request;
  request.set_id(rule.id());
  request.set_method(rule.method());
  request.set_path(rule.path());
  request.set_limit(rule.limit());
  *request.mutable_identifiers() = rule.identifiers();
  request.set_priority(rule.priority());
  *request.mutable_conditions() = rule.conditions();
  request.set_stage(rule.stage());
  return request;
}

// A duplicate id is recognized only by this text in the error message.
bool IsDuplicate(const std::exception& error) {
  return std::string_view(error.what()).find("field already exists: id") != std::string::npos;
}

// Any exception while the form runs counts as no.
bool AskYesNo(const std::string& question) {
  auto field = std::make_shared<ui::term::ConfirmField>(question, "Yes", "No", false);
  try {
    ui::term::Form(field).Run();
  } catch (const std::exception&) {
    return false;
  }
  return field->value();
}

}  // namespace orvo::command::ratelimitcmd
