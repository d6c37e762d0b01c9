/*
 * Forwards each message to ShowMessageBox with its default Ok button.
 */
#include "windows/kit/dialogs/MessageBoxSink.h"

#include "windows/kit/dialogs/Dialogs.h"

namespace zorv::windows {

void MessageBoxSink::Show(const Message& message) {
  ShowMessageBox(parent_, message);
}

}  // namespace zorv::windows
