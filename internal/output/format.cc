/*
 * Maps the output setting to JSON only for the exact, case-sensitive text "json".
 */
#include "internal/output/format.h"

namespace orvo::output {

Format FormatOf(std::string_view output_setting) {
  return output_setting == "json" ? Format::kJson : Format::kText;
}

}  // namespace orvo::output
