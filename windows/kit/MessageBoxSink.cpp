/*
 * Forwards a message to ShowMessageBox with the parent set last.
 */
#include "windows/kit/MessageBoxSink.h"

#include "windows/kit/Dialogs.h"

namespace zorv::windows {

void MessageBoxSink::Show(const Message& message) {
  ShowMessageBox(parent_, message);
}

}  // namespace zorv::windows
