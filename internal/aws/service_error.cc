#include "internal/aws/service_error.h"

#include <nlohmann/json.hpp>

#include "internal/aws/xml.h"
#include "internal/encoding/json.h"

namespace orvo::aws {
namespace {

// "aws.protocoltests#Code:http://internal..." and "prefix#Code" both name "Code".
std::string SanitizeCode(std::string code) {
  if (size_t colon = code.find(':'); colon != std::string::npos) code.resize(colon);
  if (size_t hash = code.rfind('#'); hash != std::string::npos) code.erase(0, hash + 1);
  return code;
}

std::string FirstStringMember(const nlohmann::json& object,
                              std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    auto it = object.find(key);
    if (it != object.end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

ErrorDetails FromJson(const HttpResponse& response) {
  ErrorDetails details{SanitizeCode(response.Header("x-amzn-errortype")), {}};
  nlohmann::json body = encoding::ParseJson(response.body);
  if (!body.is_object()) return details;
  if (details.code.empty())
    details.code = SanitizeCode(FirstStringMember(body, {"__type", "code", "Code"}));
  details.message = FirstStringMember(body, {"message", "Message", "errorMessage"});
  return details;
}

ErrorDetails FromXml(const HttpResponse& response) {
  try {
    XmlElement root = ParseXml(response.body);
    // Query answers wrap the error in <ErrorResponse>; S3 answers with <Error> itself.
    const XmlElement* error = root.name == "Error" ? &root : root.Find("Error");
    if (error != nullptr) return {error->TextAt("Code"), error->TextAt("Message")};
  } catch (const Error&) {
    // A body that is no XML (a proxy's page, a HEAD answer) leaves only the status.
  }
  return {};
}

}  // namespace

ErrorDetails ParseErrorDetails(Protocol protocol, const HttpResponse& response) {
  switch (protocol) {
    case Protocol::kJson:
    case Protocol::kRestJson:
      return FromJson(response);
    case Protocol::kQuery:
    case Protocol::kRestXml:
      return FromXml(response);
  }
  return {};
}

}  // namespace orvo::aws
