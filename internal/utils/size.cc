#include "internal/utils/size.h"

#include <cstdio>

namespace orvo::utils {
namespace {

struct Scaled {
  double size;
  std::string_view unit;
};

Scaled Scale(double size, double base, std::span<const std::string_view> units) {
  size_t i = 0;
  while (size >= base && i + 1 < units.size()) {
    size /= base;
    ++i;
  }
  return {size, units[i]};
}

// printf into a string of whatever length the result has.
template <typename... Args>
std::string Sprintf(const char* directive, Args... args) {
  int n = std::snprintf(nullptr, 0, directive, args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), directive, args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string CustomSize(std::string_view format, double size, double base,
                       std::span<const std::string_view> units) {
  Scaled scaled = Scale(size, base, units);
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // Only flags, a width and a precision in digits may stand between '%' and the letter, so
    // the directive handed to snprintf takes exactly the one double it is given.
    size_t end = format.find_first_not_of("-+ #0123456789.", i + 1);
    if (end == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    std::string_view directive = format.substr(i, end - i + 1);
    char conversion = format[end];
    if (conversion == '%' && directive.size() == 2) {
      out += '%';
    } else if (conversion == 's' && directive.size() == 2) {
      out += scaled.unit;
    } else if (std::string_view("feEgG").find(conversion) != std::string_view::npos) {
      out += Sprintf(std::string(directive).c_str(), scaled.size);
    } else {
      out.append(directive);
    }
    i = end;
  }
  return out;
}

std::string HumanSizeWithPrecision(double size, int precision) {
  Scaled scaled = Scale(size, 1000, DecimalUnits);
  return Sprintf("%.*g", precision, scaled.size) + std::string(scaled.unit);
}

}  // namespace orvo::utils
