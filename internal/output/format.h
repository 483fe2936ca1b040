// JSON or text: what the global `output` setting asks a command to print.
#pragma once

#include <string_view>

namespace orvo::output {

enum class Format { kText, kJson };

// kJson for exactly "json"; any other text, "JSON" and the empty text among them, is kText.
Format FormatOf(std::string_view output_setting);

}  // namespace orvo::output
