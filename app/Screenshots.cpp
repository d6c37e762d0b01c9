// zorv-screenshots: renders every window of the program in each of the six
// themes to <output>/<window>-<theme>.png, offscreen, in a scratch
// installation directory, at the screen scale factor given (1 by default).
// Usage: zorv-screenshots <output directory> [scale factor]

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "settings/ThemeRecord.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/tests/WindowGallery.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: zorv-screenshots <output directory> [scale factor]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3) {
    if (std::atof(argv[2]) <= 0) {
      std::fprintf(stderr, "zorv-screenshots: the scale factor must be above 0\n");
      return 2;
    }
    qputenv("QT_SCALE_FACTOR", argv[2]);
  }
  QApplication application(argc, argv);
  const QDir output(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(output.path())) {
    std::fprintf(stderr, "zorv-screenshots: cannot create %s\n", argv[1]);
    return 1;
  }
  zorv::windows::ScriptedDialogs dialogs;  // nothing modal may wait for an answer

  bool ok = true;
  for (int theme = 1; theme <= zorv::settings::kUserThemeCount; ++theme) {
    ok = zorv::windows::ShowEveryWindow(
             theme,
             [&](QWidget& window, const char* name) {
               const QString file = output.filePath(
                   QStringLiteral("%1-%2.png").arg(QString::fromLatin1(name)).arg(theme));
               if (!window.grab().save(file)) {
                 std::fprintf(stderr, "zorv-screenshots: cannot write %s\n", qPrintable(file));
                 return false;
               }
               return true;
             }) &&
         ok;
  }
  std::printf("zorv-screenshots: pictures in %s\n", qPrintable(output.absolutePath()));
  return ok ? 0 : 1;
}
