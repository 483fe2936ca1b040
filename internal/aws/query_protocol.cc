#include "internal/aws/query_protocol.h"

#include "internal/aws/encoding.h"
#include "internal/error.h"

namespace orvo::aws {
namespace {

std::string FormField(std::string_view name, std::string_view value) {
  return UriEncode(name, false) + "=" + UriEncode(value, false);
}

}  // namespace

XmlElement CallQuery(const Client& client, std::string_view operation,
                     const std::vector<std::pair<std::string, std::string>>& params) {
  Request request;
  request.operation = operation;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
  request.body =
      FormField("Action", operation) + "&" + FormField("Version", client.service().api_version);
  for (const auto& [name, value] : params) request.body += "&" + FormField(name, value);
  HttpResponse response = client.Call(std::move(request));
  try {
    return ParseXml(response.body);
  } catch (const Error&) {
    throw Error(client.Describe(operation) + ": malformed answer");
  }
}

}  // namespace orvo::aws
