// Writing a whole buffer to a descriptor, which may take several writes.
#pragma once

#include <string_view>

namespace orvo {

// Writes all of `bytes`, retrying after interruptions; false when the descriptor fails, with
// errno telling why. Safe in a signal handler.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace orvo
