#include "internal/aws/service_error.h"

#include <gtest/gtest.h>

namespace orvo::aws {
namespace {

TEST(ServiceError, ReadsCodeAndMessagePerProtocol) {
  struct Case {
    const char* name;
    Protocol protocol;
    HttpResponse response;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"json with prefixed type",
       Protocol::kJson,
       {400, {}, R"({"__type":"com.amazon.coral.service#ParameterNotFound","message":"gone"})"},
       "ParameterNotFound",
       "gone"},
      {"json with capitalised message",
       Protocol::kJson,
       {400, {}, R"({"__type":"NotAuthorizedException","Message":"Invalid login token."})"},
       "NotAuthorizedException",
       "Invalid login token."},
      {"json type header wins",
       Protocol::kJson,
       {400,
        {{"x-amzn-errortype", "ThrottlingException:http://internal.amazon.com/"}},
        R"({"__type":"Other"})"},
       "ThrottlingException",
       ""},
      {"rest-json",
       Protocol::kRestJson,
       {404,
        {{"x-amzn-errortype", "ResourceNotFoundException"}},
        R"({"Type":"User","message":"Function not found"})"},
       "ResourceNotFoundException",
       "Function not found"},
      {"query",
       Protocol::kQuery,
       {403,
        {},
        "<ErrorResponse><Error><Type>Sender</Type><Code>AccessDenied</Code>"
        "<Message>not allowed</Message></Error><RequestId>r</RequestId></ErrorResponse>"},
       "AccessDenied",
       "not allowed"},
      {"s3",
       Protocol::kRestXml,
       {404,
        {},
        "<?xml version=\"1.0\"?>\n<Error><Code>NoSuchKey</Code><Message>The specified key does "
        "not exist.</Message></Error>"},
       "NoSuchKey",
       "The specified key does not exist."},
      {"s3 without a body", Protocol::kRestXml, {404, {}, ""}, "", ""},
      {"json that is no json", Protocol::kJson, {502, {}, "<html>bad gateway</html>"}, "", ""},
  };
  for (const Case& c : cases) {
    ErrorDetails details = ParseErrorDetails(c.protocol, c.response);
    EXPECT_EQ(details.code, c.code) << c.name;
    EXPECT_EQ(details.message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace orvo::aws
