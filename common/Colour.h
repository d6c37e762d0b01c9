#pragma once
// A colour is a signed 32-bit integer holding 0x00BBGGRR: red in the lowest
// byte. -1 means "none" (the toolkit's default).

#include <cstdint>

namespace zorv {

using Colour = std::int32_t;

inline constexpr Colour kColourNone = -1;
inline constexpr Colour kBlack = 0;
inline constexpr Colour kWhite = 0xFFFFFF;

constexpr int RedOf(Colour c) {
  return c & 0xFF;
}
constexpr int GreenOf(Colour c) {
  return (c >> 8) & 0xFF;
}
constexpr int BlueOf(Colour c) {
  return (c >> 16) & 0xFF;
}
constexpr Colour MakeColour(int red, int green, int blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

}  // namespace zorv
