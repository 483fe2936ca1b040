// The encoding of a URL query's keys and values.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace orvo::encoding {

// Percent-encoding of everything but letters, digits and "-._~"; a blank becomes "+".
std::string QueryEscape(const std::string& text);
// The first value of each key of a query ("a=1&b=x+y" gives a: "1", b: "x y"), decoded as a
// form is: "+" is a blank, "%XX" a byte; a malformed escape stays as it is.
std::map<std::string, std::string> ParseQuery(std::string_view query);

}  // namespace orvo::encoding
