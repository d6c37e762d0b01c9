#pragma once
// Number, scientific and pattern pictures: formatting an exact decimal and
// reading a formatted text back position by position.

#include <string>
#include <string_view>

#include "engine/functions/DecimalNumber.h"
#include "engine/functions/Picture.h"

namespace zorv::engine {

std::string FormatNumber(const PictureDescriptor& picture, const DecimalNumber& value);
std::string FormatScientific(const PictureDescriptor& picture, const DecimalNumber& value);
// The number's integer digits fill the digit positions from the right.
std::string FormatPattern(const PictureDescriptor& picture, const DecimalNumber& value);
// The digits, point and sign of the number, scientific or pattern picture
// positions; a K pattern gives the characters of its input positions.
std::string DeformatPositions(const PictureDescriptor& picture, std::string_view text);

}  // namespace zorv::engine
