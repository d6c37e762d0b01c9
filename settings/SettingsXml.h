#pragma once
// The text of the settings file: a writer that produces the exact layout
// (ISO-8859-1, CR LF, two-space indents, every field in order) and a reader
// that takes what it can from any text, damaged or foreign files included.

#include <string>
#include <string_view>

#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"

namespace zorv::settings {

// Declaration, root start and the "group" section with the defaults; the
// root element is left open.
std::string FormatDefaultsPart(const SystemDefaults& defaults);
// The "queue" section with every theme in list order, then the root's end.
std::string FormatThemesPart(const ThemeList& themes);

// Reads the first "group" section of `text` into `defaults`; fields the text
// does not name keep their values. 0 on success (also when there is no such
// section), -1 when the section's start tag has no closing ">".
int ReadDefaultsSection(std::string_view text, SystemDefaults& defaults);
// Appends every complete record of the first "queue" section to `themes`,
// each starting from a blank record. Status as above.
int ReadThemesSection(std::string_view text, ThemeList& themes);

}  // namespace zorv::settings
