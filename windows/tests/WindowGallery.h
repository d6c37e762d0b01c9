#pragma once
// Every window of the program opened as a person would see it, with something
// in every box, in one of the six themes: the set of `make screenshots`, also
// walked by the accessibility, palette and keyboard tests.

#include <functional>

class QWidget;

namespace zorv::windows {

// Called once for each picture while its window is open and themed, with the
// picture's name ("calculator", "config-system", ...); answers whether the
// picture was taken.
using Shoot = std::function<bool(QWidget& window, const char* name)>;

// Opens every window in turn on theme `theme` (1 to 6) in a scratch
// installation directory; answers whether every picture was taken.
bool ShowEveryWindow(int theme, const Shoot& shoot);

}  // namespace zorv::windows
