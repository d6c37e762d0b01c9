#pragma once
// One token of the library: a named formula snippet with a description.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorv::tokens {

inline constexpr std::size_t kTokenNameCapacity = 30;
inline constexpr std::size_t kTokenDescriptionCapacity = 100;
inline constexpr std::size_t kTokenTextCapacity = 999;

struct TokenRecord {
  std::int32_t sysId = 0;
  // SysID of the token's category; -7 is the no-category entry, 0 none chosen.
  std::int32_t category = 0;
  // 0 user token; 1 protected standard token; 2 protected and always prompted.
  std::uint8_t protectedFlag = 0;
  // Caret moves left by this much after an unprompted insert (used when 0..100).
  std::int16_t leftArrow = 0;
  std::uint8_t lrScroll = 0;
  std::uint8_t udScroll = 0;
  std::string name;         // Latin-1, up to kTokenNameCapacity
  std::string description;  // Latin-1, up to kTokenDescriptionCapacity
  std::string token;        // Latin-1 formula text, up to kTokenTextCapacity

  bool operator==(const TokenRecord&) const = default;
};

}  // namespace zorv::tokens
