#include "internal/aws/lambda.h"

#include <nlohmann/json.hpp>

#include "internal/aws/encoding.h"
#include "internal/encoding/base64.h"

namespace orvo::aws {

void Lambda::UpdateFunctionCode(const std::string& function_name, const std::string& zip) const {
  Request request;
  request.operation = "UpdateFunctionCode";
  request.method = "PUT";
  request.path = "/2015-03-31/functions/" + UriEncode(function_name, false) + "/code";
  request.headers = {{"Content-Type", "application/json"}};
  request.body = nlohmann::json{{"ZipFile", encoding::Base64Encode(zip)}}.dump();
  client_.Call(std::move(request));
}

}  // namespace orvo::aws
