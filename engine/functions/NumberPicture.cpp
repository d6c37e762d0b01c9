#include "engine/functions/NumberPicture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/Latin1.h"
#include "engine/functions/PictureText.h"

namespace zorv::engine {
namespace {

// Places `digits` right-aligned into the digit positions of cells
// [begin, end) of `out`. When the digits need more room, the leftmost
// `groupingAsDigits` grouping positions take part as digits, so the groups
// nearest the units keep their separators. Positions left of the number show
// their fill, and a grouping position its character only when a digit stands
// to its left.
void PlaceIntegerDigits(const std::vector<PictureCell>& cells, std::size_t begin, std::size_t end,
                        const std::string& digits, std::size_t groupingAsDigits, std::string& out) {
  std::vector<bool> digitPosition(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const bool grouping = cells[i].role == CellRole::Grouping;
    digitPosition[i - begin] = !grouping || groupingAsDigits > 0;
    if (grouping && groupingAsDigits > 0) {
      --groupingAsDigits;
    }
  }
  std::size_t remaining = digits.size();
  for (std::size_t i = end; i-- > begin;) {
    if (digitPosition[i - begin]) {
      out[i] = remaining > 0 ? digits[--remaining] : cells[i].fill;
    }
  }
  bool digitToLeft = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (!digitPosition[i - begin]) {
      out[i] = digitToLeft ? cells[i].shown : cells[i].fill;
    } else if (IsAsciiDigit(out[i])) {
      digitToLeft = true;
    }
  }
}

}  // namespace

std::string FormatNumber(const PictureDescriptor& picture, const DecimalNumber& value) {
  if (picture.blankWhenZero && value.IsZero()) {
    return Blanks(static_cast<std::size_t>(picture.width));
  }
  const FixedDigits fixed = RoundToDecimals(value, picture.decimals);
  const std::vector<PictureCell>& cells = picture.cells;
  std::string out(cells.size(), ' ');

  // The integer area runs from the first digit or grouping cell to the point.
  std::size_t areaBegin = 0;
  while (areaBegin < cells.size() && !IsDigitRole(cells[areaBegin].role) &&
         cells[areaBegin].role != CellRole::Grouping) {
    ++areaBegin;
  }
  std::size_t areaEnd = areaBegin;
  std::size_t digitPositions = 0;
  while (areaEnd < cells.size() &&
         (IsDigitRole(cells[areaEnd].role) || cells[areaEnd].role == CellRole::Grouping)) {
    digitPositions += IsDigitRole(cells[areaEnd].role) ? 1 : 0;
    ++areaEnd;
  }
  const std::size_t fractionBegin =
      areaEnd < cells.size() && (cells[areaEnd].role == CellRole::DecimalPoint ||
                                 cells[areaEnd].role == CellRole::ImpliedDecimalPoint)
          ? areaEnd + 1
          : areaEnd;
  const std::string integer = fixed.integer.empty() ? "0" : fixed.integer;
  // Too many digits even with every grouping position: all digit positions
  // show `#`, while currency, sign and point keep theirs.
  const bool overflow = fixed.tooLarge || integer.size() > areaEnd - areaBegin;

  for (std::size_t i = 0; i < cells.size(); ++i) {
    const PictureCell& cell = cells[i];
    switch (cell.role) {
      case CellRole::Currency:
      case CellRole::DecimalPoint:
        out[i] = cell.shown;
        break;
      case CellRole::Sign:
        out[i] = fixed.negative ? cell.shown : ' ';
        break;
      default:
        break;
    }
  }
  if (overflow) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (IsDigitRole(cells[i].role) || cells[i].role == CellRole::Grouping) {
        out[i] = '#';
      }
    }
  } else {
    const std::size_t groupingAsDigits =
        integer.size() > digitPositions ? integer.size() - digitPositions : 0;
    PlaceIntegerDigits(cells, areaBegin, areaEnd, integer, groupingAsDigits, out);
    std::copy(fixed.fraction.begin(), fixed.fraction.end(),
              out.begin() + static_cast<std::ptrdiff_t>(fractionBegin));
  }

  // Implied decimal points take no position.
  std::string shown;
  std::string prefix;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const bool leadingFixed = i < areaBegin;
    if (cells[i].role == CellRole::ImpliedDecimalPoint) {
      continue;
    }
    if (picture.floating && leadingFixed) {
      if (cells[i].role == CellRole::Currency || out[i] != ' ') {
        prefix += out[i];
      }
      continue;
    }
    shown += out[i];
  }
  if (picture.floating) {
    // The prefix never outgrows the fixed positions it left, so the text
    // only needs blanks in front to keep the width.
    shown.insert(std::min(shown.find_first_not_of(' '), shown.size()), prefix);
    shown.insert(0, static_cast<std::size_t>(picture.width) - shown.size(), ' ');
  }
  return shown;
}

std::string FormatScientific(const PictureDescriptor& picture, const DecimalNumber& value) {
  if (picture.blankWhenZero && value.IsZero()) {
    return Blanks(static_cast<std::size_t>(picture.width));
  }
  const int integerDigits = picture.integerDigits;
  const SignificantDigits rounded = RoundToSignificant(value, integerDigits + picture.decimals);
  // The first significant digit goes into the first integer position, or
  // right after the point when there are none.
  const std::int64_t exponent =
      value.IsZero() ? 0 : rounded.pointExponent - std::max(integerDigits, 0);
  const bool overflow = exponent > 999 || exponent < -999;
  std::string exponentDigits = std::to_string(exponent < 0 ? -exponent : exponent);
  exponentDigits.insert(0, exponentDigits.size() < 3 ? 3 - exponentDigits.size() : 0, '0');

  std::string out;
  std::size_t mantissa = 0;
  std::size_t exponentIndex = 0;
  bool digitShown = false;
  bool inExponent = false;
  for (const PictureCell& cell : picture.cells) {
    switch (cell.role) {
      case CellRole::Sign:
        out += rounded.negative && !value.IsZero() ? '-' : ' ';
        break;
      case CellRole::DigitBlankIfLeadingZero:
      case CellRole::Digit: {
        if (overflow) {
          out += '#';
        } else if (inExponent) {
          out += exponentDigits[std::min<std::size_t>(exponentIndex++, 2)];
        } else {
          const char digit = mantissa < rounded.digits.size() ? rounded.digits[mantissa] : '0';
          ++mantissa;
          const bool blank =
              cell.role == CellRole::DigitBlankIfLeadingZero && digit == '0' && !digitShown;
          digitShown = digitShown || !blank;
          out += blank ? ' ' : digit;
        }
        break;
      }
      case CellRole::Grouping:
        out += digitShown ? cell.shown : ' ';
        break;
      case CellRole::DecimalPoint:
        out += cell.shown;
        break;
      case CellRole::ExponentSign:
        out += exponent < 0 ? '-' : '+';
        inExponent = true;
        break;
      default:
        out += cell.shown;
    }
  }
  return out;
}

// Pattern pictures: the number's integer digits fill the digit positions
// from the right.
std::string FormatPattern(const PictureDescriptor& picture, const DecimalNumber& value) {
  if (picture.blankWhenZero && value.IsZero()) {
    return Blanks(static_cast<std::size_t>(picture.width));
  }
  const FixedDigits fixed = RoundToDecimals(value, 0);
  const auto digitCells = static_cast<std::size_t>(
      std::count_if(picture.cells.begin(), picture.cells.end(),
                    [](const PictureCell& cell) { return IsDigitRole(cell.role); }));
  const bool overflow = fixed.tooLarge || fixed.integer.size() > digitCells;
  // Digit positions left of the number are leading zeros.
  const std::size_t leadingZeros = overflow ? 0 : digitCells - fixed.integer.size();
  std::string out;
  std::size_t digitIndex = 0;
  for (const PictureCell& cell : picture.cells) {
    if (!IsDigitRole(cell.role)) {
      out += cell.shown;
    } else if (overflow) {
      out += '#';
      ++digitIndex;
    } else if (digitIndex < leadingZeros) {
      out += cell.role == CellRole::Digit ? '0' : ' ';
      ++digitIndex;
    } else {
      out += fixed.integer[digitIndex++ - leadingZeros];
    }
  }
  return out;
}

std::string DeformatPositions(const PictureDescriptor& picture, std::string_view text) {
  std::string digits;
  bool negative = false;
  std::size_t position = 0;
  for (const PictureCell& cell : picture.cells) {
    if (cell.role == CellRole::ImpliedDecimalPoint) {
      digits += '.';
      continue;
    }
    const char c = position < text.size() ? text[position] : ' ';
    ++position;
    switch (cell.role) {
      case CellRole::DecimalPoint:
        digits += '.';
        break;
      case CellRole::Literal:
        if (picture.pictureClass == PictureClass::Scientific && (c == 'E' || c == 'e')) {
          digits += 'E';
        }
        break;
      case CellRole::ExponentSign:
        digits += c == '-' ? '-' : '+';
        break;
      case CellRole::Input:
        digits += c;
        break;
      case CellRole::Currency:
        break;
      default:
        if (IsAsciiDigit(c)) {
          digits += c;
        } else if (c == ' ' && IsDigitRole(cell.role) && cell.fill == ' ') {
          digits += '0';
        } else if (c == '-' || c == '(') {
          negative = picture.pictureClass != PictureClass::KeyPattern;
        }
    }
  }
  if (picture.pictureClass == PictureClass::KeyPattern) {
    return std::string(TrimTrailingSpaces(digits));
  }
  return negative ? "-" + digits : digits;
}

// The fields of a date or time form in order, for reading a text back.
}  // namespace zorv::engine
