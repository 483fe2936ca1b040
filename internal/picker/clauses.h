// Adding clauses to a search request of any kind: every kind's request, term, match and sort
// messages share their field names.
#pragma once

#include <string>

#include "sdk/api/search/search.pb.h"

namespace orvo::picker {

template <typename Request, typename Field>
void AddTerm(Request& request, Field field, const std::string& value, bool case_insensitive) {
  auto* term = request.add_term_query();
  term->set_field(field);
  term->set_value(value);
  term->set_case_insensitive(case_insensitive);
}

// Match queries of the pickers always fold case.
template <typename Request, typename Field>
void AddMatch(Request& request, Field field, const std::string& value) {
  auto* match = request.add_match_query();
  match->set_field(field);
  match->set_value(value);
  match->set_case_insensitive(true);
}

// Newest first.
template <typename Request, typename Field>
void AddSortDescending(Request& request, Field field) {
  auto* sort = request.add_sort();
  sort->set_field(field);
  sort->set_order(corvana::stellarch::search::SORT_ORDER_DESC);
}

// Traits parts shared by most kinds: no clauses in every search, and a match query on one field
// for a typed text.
struct NoFixedClauses {
  template <typename Request>
  static void AddFixedClauses(Request&, const std::string& /*scope*/) {}
};

template <auto kField>
struct MatchOn {
  template <typename Request>
  static void AddTextClauses(Request& request, const std::string& text) {
    AddMatch(request, kField, text);
  }
};

}  // namespace orvo::picker
