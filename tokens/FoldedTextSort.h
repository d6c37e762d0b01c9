#pragma once
// The order of a list's rows by one text, letter case ignored, as the token
// browser's header sort and the completion list want it.

#include <array>
#include <cstdint>
#include <vector>

#include "tokens/RowTexts.h"

namespace zorv::tokens {

// Each byte's place in the order of CompareNoCase, bytes that compare equal
// sharing one: texts mapped through it compare as plain bytes, as
// CompareNoCase compares them byte by byte.
const std::array<unsigned char, 256>& FoldTable();

// Fills `rows` with the row indices ordered by their texts compared as plain
// bytes (a text that is the beginning of another first), equal texts by
// index, and `ranks` with each row's dense rank in that order, equal texts
// sharing one. Besides `rows` and `ranks` it takes scratch space of a few
// hundred kilobytes per thread.
void OrderByText(const RowTexts& texts, std::vector<std::uint32_t>& rows,
                 std::vector<std::uint32_t>& ranks);

}  // namespace zorv::tokens
