/*
 * Parses a rate-limit condition written as "[source:]field<op>value" into its parts and maps
 * operator symbols to the names stored with a rule and back. Both functions read the one
 * `kOperators` table, keyed by the typed symbol, the stored name and the shown symbol.
 */
#include "internal/command/ratelimit/condition.h"

#include <re2/re2.h>

#include <array>

#include "internal/error.h"

namespace orvo::command::ratelimitcmd {
namespace {

struct Operator {
  std::string_view typed;
  std::string_view name;
  std::string_view shown;
};

// Each row is a typed symbol, its stored name and how the rule list shows it. Only "=" is shown
// differently, as "==".
constexpr std::array<Operator, 5> kOperators = {{
    {"=", "eq", "=="},
    {"!=", "not_eq", "!="},
    {"<", "lt", "<"},
    {">", "gt", ">"},
    {"^", "starts_with", "^"},
}};

}  // namespace

Condition ParseCondition(std::string_view text) {
  // "=" comes before "!=": a field never holds "!", so "a!=b" still reads as not_eq.
  static const RE2& pattern = *new RE2(
      R"(^(?:(?P<source>\w+):)?(?P<field>[\w-]+)(?P<operator>=|!=|<|>|\^)(?P<value>[\w\-\/\.\+]+)$)");
  Condition condition;
  std::string symbol;
  if (!RE2::FullMatch(text, pattern, &condition.source, &condition.field, &symbol,
                      &condition.value)) {
    throw Error("invalid condition");
  }
  // Every symbol the pattern accepts has a row, so `op` is always set.
  for (const Operator& op : kOperators) {
    if (op.typed == symbol) condition.op = op.name;
  }
  // "size<10" has no source and becomes context.
  if (condition.source.empty()) condition.source = "context";
  return condition;
}

std::string_view OperatorSymbol(std::string_view name) {
  for (const Operator& op : kOperators) {
    if (op.name == name) return op.shown;
  }
  // Names outside the table, such as "regex", show as empty.
  return "";
}

}  // namespace orvo::command::ratelimitcmd
