#pragma once
// One category of the token library: a name and the colours of its tokens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Colour.h"

namespace zorv::tokens {

inline constexpr std::size_t kCategoryNameCapacity = 25;

// Every listed category has type 7; the reserved hidden entry has type 8.
inline constexpr std::int32_t kListedCategoryType = 7;
inline constexpr std::int32_t kReservedCategoryType = 8;

// The two entries that live only in memory and are never written to disk.
inline constexpr std::int32_t kNoCategoryId = -7;
inline constexpr std::int32_t kReservedHiddenId = 1;
inline constexpr std::string_view kNoCategoryName = "-- no category --";

struct CategoryRecord {
  std::int32_t sysId = 0;
  std::int32_t categoryType = 0;
  std::string decription;  // Latin-1 name, up to kCategoryNameCapacity
  Colour foreColor = kBlack;
  Colour backColor = kBlack;
  std::uint8_t hidden = 0;  // "Display alone"

  bool operator==(const CategoryRecord&) const = default;
};

}  // namespace zorv::tokens
