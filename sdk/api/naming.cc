/*
 * Turns proto field and message names into generated C++ member and class names by rewriting
 * characters alone. MemberName capitalizes after underscores and digits; TypeName strips the
 * package and joins nesting levels with '_'.
 */
#include "sdk/api/naming.h"

namespace orvo::api {
namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string MemberName(std::string_view field_name) {
  std::string name;
  bool upper_next = true;
  for (char c : field_name) {
    if (c == '_') {
      upper_next = true;
      continue;
    }
    if (upper_next && IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
    name += c;
    // A digit also raises the next letter: "s3url" becomes "S3Url".
    upper_next = IsDigit(c);
  }
  return name;
}

std::string TypeName(const google::protobuf::Descriptor& message) {
  const std::string& package = message.file()->package();
  std::string name = message.full_name();
  if (!package.empty()) name.erase(0, package.size() + 1);
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

}  // namespace orvo::api
