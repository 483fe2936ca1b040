// Byte sizes in a short human-readable form ("1.235MB", "4.768MiB").
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace orvo::utils {

// Entry i stands for the base (1000 or 1024) to the power i.
inline constexpr std::array<std::string_view, 9> DecimalUnits{"B",  "kB", "MB", "GB", "TB",
                                                              "PB", "EB", "ZB", "YB"};
inline constexpr std::array<std::string_view, 9> BinaryUnits{"B",   "KiB", "MiB", "GiB", "TiB",
                                                             "PiB", "EiB", "ZiB", "YiB"};

// Divides `size` by `base` while it is at least `base` and a further unit exists, then fills
// `format` with the size and the unit. `format` holds printf conversions: the floating ones
// ("%.4g", "%f", "%e", with flags, width and precision) take the size, "%s" the unit, "%%" is a
// percent sign; any other conversion is copied as it stands. `units` must not be empty.
std::string CustomSize(std::string_view format, double size, double base,
                       std::span<const std::string_view> units);

// The size in DecimalUnits (base 1000) with `precision` significant digits, as "%.*g%s".
std::string HumanSizeWithPrecision(double size, int precision);

}  // namespace orvo::utils
