#pragma once
// Shows the core's messages as message boxes (through Dialogs.h, so a test's
// script answers them).

#include "common/Messages.h"

class QWidget;

namespace zorv::windows {

class MessageBoxSink : public MessageSink {
 public:
  explicit MessageBoxSink(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  void Show(const Message& message) override;

 private:
  QWidget* parent_;
};

}  // namespace zorv::windows
