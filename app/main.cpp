// Zorv: the calculator program. It reads no command line.

#include <QApplication>
#include <QStandardPaths>
#include <clocale>

#include "app/FontConfigWarmUp.h"
#include "app/Program.h"
#include "windows/kit/theme/Images.h"

int main(int argc, char** argv) {
  zorv::app::IgnoreFileSizeSignal();
  zorv::app::FontConfigWarmUp fontConfig;
  QApplication application(argc, argv);
  fontConfig.Wait();
  QApplication::setApplicationName(QStringLiteral("Zorv"));
  // Docks and Wayland compositors find the icon and name through the
  // installed desktop entry.
  QGuiApplication::setDesktopFileName(QStringLiteral(ZORV_DESKTOP_ID));
  // The wallpapers as drawn, kept for the next start in the user's cache.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache.isEmpty())
    zorv::windows::KeepDrawingsIn(cache + QStringLiteral("/zorvik/drawings"));
  // Qt takes every locale category from the environment. Dates and month
  // names follow the user; numbers are always read and written with a point.
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "");
  return zorv::app::RunProgram(zorv::app::ProgramOptions{});
}
