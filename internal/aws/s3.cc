#include "internal/aws/s3.h"

#include "internal/aws/encoding.h"
#include "internal/aws/xml.h"
#include "internal/error.h"

namespace orvo::aws {
namespace {

Request ObjectRequest(std::string_view operation, const std::string& bucket,
                      const std::string& key) {
  Request request;
  request.operation = operation;
  request.method = "GET";
  request.bucket = bucket;
  request.path = "/" + UriEncode(key, true);
  return request;
}

}  // namespace

ObjectAttributes S3::GetObjectAttributes(const std::string& bucket, const std::string& key,
                                         const std::vector<std::string>& attributes) const {
  Request request = ObjectRequest("GetObjectAttributes", bucket, key);
  request.query = {{"attributes", ""}};
  std::string names;
  for (const std::string& name : attributes) names += (names.empty() ? "" : ",") + name;
  request.headers = {{"X-Amz-Object-Attributes", names}};
  HttpResponse response = client_.Call(std::move(request));

  XmlElement root;
  try {
    root = ParseXml(response.body);
  } catch (const Error&) {
    throw Error(client_.Describe("GetObjectAttributes") + ": malformed answer");
  }
  ObjectAttributes result;
  if (const XmlElement* checksum = root.Find("Checksum")) {
    result.checksum.emplace();
    if (const XmlElement* sha256 = checksum->Find("ChecksumSHA256")) {
      result.checksum->sha256 = sha256->text;
    }
  }
  return result;
}

std::string S3::GetObject(const std::string& bucket, const std::string& key,
                          size_t max_bytes) const {
  Request request = ObjectRequest("GetObject", bucket, key);
  request.max_answer_bytes = max_bytes;
  return client_.Call(std::move(request)).body;
}

}  // namespace orvo::aws
