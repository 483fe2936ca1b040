#include "internal/aws/sigv4.h"

#include <gtest/gtest.h>

#include <chrono>

#include "internal/aws/encoding.h"
#include "internal/encoding/hex.h"

namespace orvo::aws {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

std::string Header(const HttpRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return value;
  }
  return "<missing>";
}

struct Vector {
  const char* name;
  HttpRequest request;
  Credentials credentials;
  SigningScope scope;
  std::chrono::system_clock::time_point time;
  const char* authorization;
};

const Credentials kExample{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", ""};
const auto k20150830 = sys_days{std::chrono::year{2015} / 8 / 30} + 12h + 36min;
const auto k20240102 = sys_days{std::chrono::year{2024} / 1 / 2} + 3h + 4min + 5s;

// The first three are the vendor's published examples; the last two were computed with the
// vendor's own signer (botocore) for the shapes this tool sends: a double-encoded path with a
// session token, and an S3 key with reserved characters and a value-less query parameter.
const Vector kVectors[] = {
    {"get_vanilla",
     {.method = "GET",
      .host = "example.amazonaws.com",
      .headers = {{"Host", "example.amazonaws.com"}}},
     kExample,
     {"us-east-1", "service", false},
     k20150830,
     "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
     "SignedHeaders=host;x-amz-date, "
     "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
    {"iam_list_users",
     {.method = "GET",
      .host = "iam.amazonaws.com",
      .query = {{"Action", "ListUsers"}, {"Version", "2010-05-08"}},
      .headers = {{"Host", "iam.amazonaws.com"},
                  {"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}}},
     kExample,
     {"us-east-1", "iam", false},
     k20150830,
     "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/iam/aws4_request, "
     "SignedHeaders=content-type;host;x-amz-date, "
     "Signature=5d672d79c15b13162d9279b0855cfba6789a8edb4c82c400e06b5924a6f2b5d7"},
    {"s3_get_object",
     {.method = "GET",
      .host = "examplebucket.s3.amazonaws.com",
      .path = "/test.txt",
      .headers = {{"Host", "examplebucket.s3.amazonaws.com"}, {"Range", "bytes=0-9"}}},
     {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", ""},
     {"us-east-1", "s3", true},
     sys_days{std::chrono::year{2013} / 5 / 24},
     "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
     "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
     "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
    {"double_encoded_path_with_session_token",
     {.method = "PUT",
      .host = "lambda.eu-central-1.amazonaws.com",
      .path = "/2015-03-31/functions/arn%3Aaws%3Alambda%3Afn/code",
      .headers = {{"Host", "lambda.eu-central-1.amazonaws.com"},
                  {"Content-Type", "application/json"}},
      .body = R"({"ZipFile":"eg=="})"},
     {"ASIAEXAMPLE", "secret/key+x", "tok en"},
     {"eu-central-1", "lambda", false},
     k20240102,
     "AWS4-HMAC-SHA256 Credential=ASIAEXAMPLE/20240102/eu-central-1/lambda/aws4_request, "
     "SignedHeaders=content-type;host;x-amz-date;x-amz-security-token, "
     "Signature=a534d03565acb3ef518dacdb9257f3fee5fd07fec28b037e350c57bc4caa4408"},
    {"s3_reserved_key_and_bare_query",
     {.method = "GET",
      .host = "b.s3.eu-central-1.amazonaws.com",
      .path = "/dir/a%20b%2Bc",
      .query = {{"attributes", ""}},
      .headers = {{"Host", "b.s3.eu-central-1.amazonaws.com"},
                  {"X-Amz-Object-Attributes", "Checksum"}}},
     {"ASIAEXAMPLE", "secret/key+x", "tok en"},
     {"eu-central-1", "s3", true},
     k20240102,
     "AWS4-HMAC-SHA256 Credential=ASIAEXAMPLE/20240102/eu-central-1/s3/aws4_request, "
     "SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-amz-object-attributes;"
     "x-amz-security-token, "
     "Signature=770509440662e848d8ecd0ef9ee84ecc112b7e3e67d0d84ed6a8485c98905791"},
};

class SignTest : public ::testing::TestWithParam<Vector> {};

TEST_P(SignTest, MatchesVector) {
  const Vector& v = GetParam();
  HttpRequest request = v.request;
  Sign(request, v.credentials, v.scope, v.time);
  EXPECT_EQ(Header(request, "Authorization"), v.authorization);
  EXPECT_EQ(Header(request, "X-Amz-Date"), AmzDate(v.time));
  if (!v.credentials.session_token.empty()) {
    EXPECT_EQ(Header(request, "X-Amz-Security-Token"), v.credentials.session_token);
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, SignTest, ::testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SigV4, PublishedCanonicalRequestAndKey) {
  HttpRequest request = kVectors[1].request;
  request.headers.emplace_back("X-Amz-Date", "20150830T123600Z");
  std::string canonical =
      CanonicalRequest(request, kVectors[1].scope,
                       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(canonical,
            "GET\n/\nAction=ListUsers&Version=2010-05-08\n"
            "content-type:application/x-www-form-urlencoded; charset=utf-8\n"
            "host:iam.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
            "content-type;host;x-amz-date\n"
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(StringToSign("20150830T123600Z", kVectors[1].scope, canonical),
            "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/iam/aws4_request\n"
            "f536975d06c0309214f805bb90ccff089219ecd68b2577efef23edd43b7e1a59");
  EXPECT_EQ(
      encoding::HexEncode(SigningKey(kExample.secret_access_key, "20150830", kVectors[1].scope)),
      "c4afb1cc5771d871763a393e44b703571b55cc28424d1a5e86da6ed3c154a4b9");
}

TEST(SigV4, HeaderValuesAreTrimmedAndQueryIsSorted) {
  HttpRequest request{.method = "GET",
                      .host = "h",
                      .query = {{"b", "2"}, {"a", "x y"}, {"a", "1"}},
                      .headers = {{"Host", "h"}, {"X-Custom", "  one   two  "}}};
  std::string canonical = CanonicalRequest(request, {"r", "s", false}, "hash");
  EXPECT_EQ(canonical, "GET\n/\na=1&a=x%20y&b=2\nhost:h\nx-custom:one two\n\nhost;x-custom\nhash");
}

}  // namespace
}  // namespace orvo::aws
