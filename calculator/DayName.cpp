#include "calculator/DayName.h"

#include <array>
#include <cmath>

#include "calculator/Decimal.h"

namespace zorv::calculator {

std::string DayName(std::string_view dateText) {
  static constexpr std::array<std::string_view, 6> kNames = {"Sunday",    "Monday",   "Tuesday",
                                                             "Wednesday", "Thursday", "Friday"};
  double day = DecimalToFloat(TextToDecimal(dateText));
  double remainder = std::fmod(day, 7.0);
  if (remainder < 0)
    remainder += 7.0;
  // A tiny negative remainder can round up to 7 here, which names Saturday
  // like 6 does.
  double n = std::trunc(remainder + 1.0);
  if (n >= 1 && n <= 6)
    return std::string(kNames[static_cast<std::size_t>(n) - 1]);
  return "Saturday";
}

}  // namespace zorv::calculator
