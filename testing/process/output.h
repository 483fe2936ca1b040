// A program's output as tests compare it.
#pragma once

#include <string>
#include <string_view>

namespace orvo::testing_support {

// `text` without its terminal style sequences (ESC [ ... m), such as coloured log records.
std::string PlainText(std::string_view text);

}  // namespace orvo::testing_support
