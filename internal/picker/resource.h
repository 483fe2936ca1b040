// The one algorithm of every resource picker, over a kind's traits (kinds.h): a lookup by
// identifier without any prompt, or the full-screen picker searching as the user types.
#pragma once

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/picker/item.h"
#include "internal/picker/kinds.h"
#include "internal/picker/picker.h"
#include "internal/rpc/call.h"

namespace orvo::picker {

template <typename Kind>
using RecordPtr = std::shared_ptr<typename Kind::Record>;

// Size 1 and one term query on the identifier field, case kept.
template <typename Kind>
typename Kind::Request LookupRequest(const std::string& id) {
  typename Kind::Request request;
  auto& search = *request.mutable_search_request();
  search.set_size(1);
  AddTerm(search, Kind::kIdField, id, false);
  return request;
}

// Size 100, the kind's fixed clauses, and the clauses of the text when it is not empty.
template <typename Kind>
typename Kind::Request SearchRequest(const std::string& text, const std::string& scope) {
  typename Kind::Request request;
  auto& search = *request.mutable_search_request();
  search.set_size(100);
  Kind::AddFixedClauses(search, scope);
  if (!text.empty()) Kind::AddTextClauses(search, text);
  return request;
}

template <typename Kind>
Item<RecordPtr<Kind>> ToItem(const typename Kind::Record& record) {
  EntryText text = Kind::Entry(record);
  return {std::move(text.value), std::move(text.title), std::move(text.description),
          std::make_shared<typename Kind::Record>(record)};
}

template <typename Kind>
typename Kind::Response SearchCall(typename Kind::Service::Stub& stub,
                                   const typename Kind::Request& request) {
  ::grpc::ClientContext context;
  return rpc::Call(stub, &Kind::Service::Stub::Search, context, request,
                   [](const typename Kind::Response& r) { return Kind::Records(r).size(); });
}

// The record with this identifier. Throws the call's error unchanged, or
// "<kind> with ID <id> not found" when the control plane has none.
template <typename Kind>
RecordPtr<Kind> Lookup(const std::shared_ptr<::grpc::Channel>& channel, const std::string& id) {
  auto stub = Kind::Service::NewStub(channel);
  auto response = SearchCall<Kind>(*stub, LookupRequest<Kind>(id));
  if (Kind::Records(response).empty()) {
    throw Error(std::string(Kind::kName) + " with ID " + id + " not found");
  }
  return std::make_shared<typename Kind::Record>(Kind::Records(response)[0]);
}

// The items function of the kind's picker: one search per text, an empty list when it fails.
template <typename Kind>
ItemsFunc<RecordPtr<Kind>> SearchItems(const std::shared_ptr<::grpc::Channel>& channel,
                                       std::string scope) {
  std::shared_ptr<typename Kind::Service::Stub> stub = Kind::Service::NewStub(channel);
  return [stub, scope = std::move(scope)](const std::string& text) {
    std::vector<Item<RecordPtr<Kind>>> items;
    typename Kind::Response response;
    try {
      response = SearchCall<Kind>(*stub, SearchRequest<Kind>(text, scope));
    } catch (const std::exception&) {
      return items;
    }
    for (const auto& record : Kind::Records(response)) items.push_back(ToItem<Kind>(record));
    return items;
  };
}

// A lookup for a non-empty identifier, else the picker. Throws the error of Controlplane and of
// Lookup unchanged, and the picker's errors (AbortedByUser among them).
template <typename Kind>
RecordPtr<Kind> Resolve(Config& config, const std::string& id, const std::string& scope = "") {
  std::shared_ptr<::grpc::Channel> channel = config.Controlplane();
  if (!id.empty()) return Lookup<Kind>(channel, id);
  return New<RecordPtr<Kind>>(std::string(Kind::kPrompt), SearchItems<Kind>(channel, scope));
}

}  // namespace orvo::picker
