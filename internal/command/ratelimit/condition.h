// The conditions of a rate-limit rule as users write them: "[source:]field<op>value".
#pragma once

#include <string>
#include <string_view>

namespace orvo::command::ratelimitcmd {

struct Condition {
  std::string source;
  std::string field;
  std::string value;
  std::string op;  // the stored name, such as "not_eq"
};

// Parses one condition such as "header:X-Forwarded-For!=10.0.0.1". The source defaults to
// "context"; the operator symbol (=, !=, <, >, ^) becomes its stored name. Throws orvo::Error
// "invalid condition" for any other text.
Condition ParseCondition(std::string_view text);

// What the rule list shows for a stored operator name ("eq" shows "=="); empty for a name
// outside the tool's own operators.
std::string_view OperatorSymbol(std::string_view name);

}  // namespace orvo::command::ratelimitcmd
