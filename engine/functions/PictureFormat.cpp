// Formatting through a picture and reading a formatted text back: the
// dispatch by picture class, and the string pictures.
#include <cstdint>

#include "common/Latin1.h"
#include "engine/functions/DateTimePicture.h"
#include "engine/functions/DecimalNumber.h"
#include "engine/functions/NumberPicture.h"
#include "engine/functions/Picture.h"
#include "engine/functions/PictureText.h"

namespace zorv::engine {
namespace {

std::string DeformatString(const PictureDescriptor& picture, std::string_view text) {
  text = text.substr(0, static_cast<std::size_t>(picture.width));
  std::string result;
  bool point = false;
  bool exponent = false;
  for (char c : text) {
    const bool afterExponent = !result.empty() && (result.back() == 'E' || result.back() == 'e');
    const bool sign = (c == '+' || c == '-') && (result.empty() || afterExponent);
    if (IsAsciiDigit(c) || sign) {
      result += c;
    } else if (c == '.' && !point) {
      result += c;
      point = true;
    } else if ((c == 'E' || c == 'e') && !exponent) {
      result += c;
      exponent = true;
    }
  }
  return result;
}

}  // namespace

std::string FormatPicture(std::string_view valueText, std::string_view picture,
                          const Clock& /*clock*/) {
  const std::shared_ptr<const PictureDescriptor> compiled = CompiledPicture(picture);
  if (!compiled) {
    return std::string();
  }
  const PictureClass pictureClass = compiled->pictureClass;
  if (pictureClass == PictureClass::String || pictureClass == PictureClass::KeyPattern) {
    return FitText(valueText, static_cast<std::size_t>(compiled->width));
  }
  // Infinities and not-a-number have no digits to show: they overflow the
  // number pictures (as a number too large for any picture) and are no date
  // or time, instead of passing for zero.
  const std::string_view trimmed = TrimSpaces(valueText);
  const bool notFinite = trimmed == "(+Infinity)" || trimmed == "(-Infinity)" || trimmed == "NaN";
  const DecimalNumber value =
      notFinite ? DecimalNumber{trimmed == "(-Infinity)", "1", 100000} : DecimalFromText(valueText);
  switch (pictureClass) {
    case PictureClass::Number:
      return FormatNumber(*compiled, value);
    case PictureClass::Scientific:
      return FormatScientific(*compiled, value);
    case PictureClass::Pattern:
      return FormatPattern(*compiled, value);
    default: {
      // A real value counts by its integer part; a value beyond any date or
      // time shows as an invalid one.
      const std::optional<std::int64_t> whole = TruncateToInteger(value);
      return FormatDateOrTime(*compiled, notFinite ? -1 : whole.value_or(-1));
    }
  }
}

std::string DeformatPicture(std::string_view text, std::string_view picture, const Clock& clock) {
  const std::shared_ptr<const PictureDescriptor> compiled = CompiledPicture(picture);
  if (!compiled) {
    return std::string();
  }
  switch (compiled->pictureClass) {
    case PictureClass::String:
      return DeformatString(*compiled, text);
    case PictureClass::Number:
    case PictureClass::Scientific:
    case PictureClass::Pattern:
    case PictureClass::KeyPattern:
      return DeformatPositions(*compiled, text);
    case PictureClass::Date:
      return DeformatDate(*compiled, text, clock);
    case PictureClass::Time:
      return DeformatTime(*compiled, text);
  }
  return std::string();
}

}  // namespace zorv::engine