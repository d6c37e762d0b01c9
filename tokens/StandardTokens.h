#pragma once
// The standard content of the token library: six categories and 55 tokens,
// written when the token table is empty.

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string_view>

#include "common/Colour.h"
#include "common/Messages.h"
#include "tokens/TokenStore.h"

namespace zorv::tokens {

struct StandardTokenRow {
  std::string_view category;
  Colour categoryBackColor;
  std::string_view name;
  std::string_view description;
  std::string_view formula;
  std::uint8_t protectedFlag;
  std::int16_t leftArrow;
};

// The seed rows in seed order.
std::span<const StandardTokenRow> StandardTokenRows();

// Protected tokens start with this line and CR LF CR LF before the formula.
inline constexpr std::string_view kProtectionLine =
    "{This base function is protected and cannot be edited.}";

// Does nothing when the token table holds a record; otherwise adds every
// seed row, numbering the tokens from 1. Problems are reported and skipped.
void SeedStandardTokens(TokenStore& store, MessageSink& messages);

// Adds one seed row as token number ++tokenCounter, finding or making its
// category first. Returns whether the token was added.
bool AddStandardToken(TokenStore& store, MessageSink& messages, const StandardTokenRow& row,
                      std::int32_t& tokenCounter);

// After a damaged file was replaced by what could still be read of it: adds
// back the standard categories and tokens that were lost, under their old
// SysIDs, so that the tokens that were kept still find their categories. A
// missing protected standard token was lost (it cannot be deleted); an
// unprotected one only when `lostTokenIds` names it, as the user may have
// deleted it. Does nothing on an empty token table, which the seed fills.
// Returns the number of categories and tokens added.
std::size_t RestoreStandardTokens(TokenStore& store, const std::set<std::int32_t>& lostTokenIds);

}  // namespace zorv::tokens
