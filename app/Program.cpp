#include "app/Program.h"

#include <QApplication>
#include <csignal>

#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "platform/IniFile.h"
#include "settings/Placement.h"
#include "settings/SettingsContext.h"
#include "windows/calculator/CalculatorWindow.h"
#include "windows/kit/controls/PlainTextPaste.h"
#include "windows/kit/dialogs/MessageBoxSink.h"
#include "windows/kit/services/KeyboardReturn.h"
#include "windows/kit/services/OpenInstalledFile.h"
#include "windows/kit/theme/Images.h"

namespace zorv::app {

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

int RunProgram(const ProgramOptions& options) {
  windows::MessageBoxSink launchMessages;
  const platform::LaunchDecision launch = platform::CheckLaunch(options.probes, launchMessages);
  if (launch.verdict == platform::LaunchVerdict::NoLock)
    return 1;
  if (launch.verdict != platform::LaunchVerdict::Accepted)
    return 0;

  // Error boxes name the window they come from: every themed window registers
  // its name while it exists. The log-off question is answered yes by the
  // themed windows, and nothing else is done when the session ends.
  platform::IniFile placement{std::string(settings::kPlacementFilePath), &launchMessages};
  QApplication::setWindowIcon(windows::ProgramIcon());
  windows::PlainTextPaste::InstallFor(*QCoreApplication::instance());
  windows::KeyboardReturn::InstallFor(*QCoreApplication::instance());

  windows::DesktopDocumentOpener desktop;
  {
    windows::CalculatorWindow calculator(windows::CalculatorServices{
        settings::ThreadSettings(), placement, engine::FormulaEngine::ForThisThread(),
        engine::SystemClock::Instance(), options.documents ? *options.documents : desktop,
        launch.installDirectory, options.splashCloseAfter});
    // The token files' pages are read whole on a thread of their own, so a
    // large library does not hold the first window back; writes wait for
    // the answer. A damaged file is set aside and reported on this thread,
    // which owns the store and the windows: the answer is posted here.
    calculator.tokens().CheckFilesInBackground([&calculator] {
      QMetaObject::invokeMethod(
          &calculator, [&calculator] { calculator.tokens().SettleFileChecks(); },
          Qt::QueuedConnection);
    });
    calculator.Run();
  }
  settings::ClosePlacementFile(placement);
  return 0;
}

}  // namespace zorv::app
