// Hexadecimal text of bytes.
#pragma once

#include <string>
#include <string_view>

namespace orvo::encoding {

// Two lower-case hexadecimal digits per byte.
std::string HexEncode(std::string_view bytes);

}  // namespace orvo::encoding
