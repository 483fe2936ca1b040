// A program's output as tests compare it.
#pragma once

#include <string>
#include <string_view>

namespace orvo::testing_support {

// `text` as a reader sees it: without its escape sequences (colours, the cursor movements of
// redrawn lines; the terminal toolkit's rule says where each ends) and carriage returns.
std::string PlainText(std::string_view text);

}  // namespace orvo::testing_support
