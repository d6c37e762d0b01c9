/*
 * Hands each message to ShowMessageBox along with the sink's parent_.
 */
#include "windows/MessageBoxSink.h"

#include "windows/Dialogs.h"

namespace zorv::windows {

void MessageBoxSink::Show(const Message& message) {
  ShowMessageBox(parent_, message);
}

}  // namespace zorv::windows
