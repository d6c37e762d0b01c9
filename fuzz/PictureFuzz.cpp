// Display pictures: a value and a picture (split at the first NUL byte),
// formatted and read back.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/functions/Clock.h"
#include "engine/functions/Picture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zorv::engine::FixedClock clock(
      zorv::engine::LocalDateTime{2008, 3, 15, 13, 5, 9, 0});
  std::string_view input = zorv::fuzz::AsText(data, size);
  std::size_t split = input.find('\0');
  std::string_view value = input.substr(0, split);
  std::string_view picture = split == std::string_view::npos ? input : input.substr(split + 1);
  zorv::engine::CompilePicture(picture);
  std::string formatted = zorv::engine::FormatPicture(value, picture, clock);
  zorv::engine::DeformatPicture(formatted, picture, clock);
  zorv::engine::DeformatPicture(value, picture, clock);
  return 0;
}
