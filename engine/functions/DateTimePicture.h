#pragma once
// Date and time pictures: showing day numbers and clock times, and reading
// dates and times back field by field.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/functions/Clock.h"
#include "engine/functions/Picture.h"

namespace zorv::engine {

std::string FormatDateOrTime(const PictureDescriptor& picture, std::int64_t value);
// The day number of the date the text spells, as text; "0" when nothing is
// read, "-1" for a date that does not exist.
std::string DeformatDate(const PictureDescriptor& picture, std::string_view text,
                         const Clock& clock);
// The clock time the text spells, as text; "0" when no digit is read, "-1"
// for an hour above 23 or minutes or seconds above 59.
std::string DeformatTime(const PictureDescriptor& picture, std::string_view text);

}  // namespace zorv::engine
