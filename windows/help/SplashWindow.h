#pragma once
// "splash2": the splash window shown once while the calculator opens. It is
// not themed; it closes at the first click, when it loses the focus, or when
// its timer runs out (4 seconds).

#include <QTimer>
#include <chrono>

#include "windows/kit/theme/ThemedWindow.h"

namespace zorv::settings {
struct SystemDefaults;
}

namespace zorv::windows {

class SplashWindow : public ThemedWindow {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultCloseAfter{4000};

  // `closeAfter` is the timer's interval; zero or negative keeps the window
  // open until it is clicked or loses the focus (screenshots).
  explicit SplashWindow(const settings::SystemDefaults& defaults, QWidget* parent = nullptr,
                        std::chrono::milliseconds closeAfter = kDefaultCloseAfter);

  // Shows the window and starts the timer; does not block.
  void Open() override;

  std::chrono::milliseconds closeAfter() const { return closeAfter_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::chrono::milliseconds closeAfter_;
  QTimer closeTimer_;
  bool wasActive_ = false;
};

}  // namespace zorv::windows
