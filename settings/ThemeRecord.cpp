/*
 * Looks up the fixed looks of the user themes and gives checked access to the theme list;
 * positions count from 1 and become zero-based indexes only after the range check.
 */
#include "settings/ThemeRecord.h"

#include <array>
#include <new>

namespace zorv::settings {

const BuiltInTheme* BuiltInThemeAt(int position) {
  static constexpr std::array<BuiltInTheme, kUserThemeCount> kThemes{{
      {"Red", "~NotePin.ico", "~Red.bmp", 11908607},
      {"Yellow", "~PinNote3.ico", "~Yellow.bmp", 10944511},
      {"Orange", "~PinNote2.ico", "~Orange.bmp", 10206463},
      {"Green", "~PinNote4.ico", "~Green.bmp", 12189349},
      {"Blue", "~PinNote5.ico", "~Blue.bmp", 16750487},
      {"Purple", "~PinNote6.ico", "~Purple.bmp", 16753883},
  }};
  if (position < 1 || position > kUserThemeCount)
    return nullptr;
  // Position 4 gives kThemes[3], the Green entry; the table is static, so the pointer stays valid
  // for the whole run.
  return &kThemes[static_cast<std::size_t>(position - 1)];
}

bool ThemeList::Append(const ThemeRecord& record, std::string* error) {
  try {
    // push_back either adds the whole record or, when memory runs out, leaves the list as it was.
    records_.push_back(record);
    return true;
  } catch (const std::bad_alloc&) {
    if (error != nullptr)
      *error = "Not enough memory.";
    return false;
  }
}

bool ThemeList::Get(int position, ThemeRecord& record) const {
  if (position < 1 || position > Count())
    return false;
  record = records_[static_cast<std::size_t>(position - 1)];
  return true;
}

bool ThemeList::Put(int position, const ThemeRecord& record) {
  if (position < 1 || position > Count())
    return false;
  records_[static_cast<std::size_t>(position - 1)] = record;
  return true;
}

}  // namespace zorv::settings
