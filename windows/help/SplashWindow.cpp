#include "windows/help/SplashWindow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "settings/SystemDefaults.h"
#include "windows/kit/DialogUnits.h"
#include "windows/kit/FrameBox.h"
#include "windows/kit/Images.h"
#include "windows/kit/Theme.h"
#include "windows/kit/WindowPlacement.h"

namespace zorv::windows {

namespace {

QLabel* AddPicture(QWidget& window, const char* image, const QRect& place) {
  auto* picture = new QLabel(&window);
  picture->setGeometry(place);
  picture->setPixmap(LoadPixmap(image, place.size() * window.devicePixelRatioF()));
  picture->setScaledContents(true);
  return picture;
}

QLabel* AddText(QWidget& window, const QString& text, QPoint at) {
  auto* label = new QLabel(text, &window);
  label->move(at);
  label->adjustSize();
  return label;
}

}  // namespace

SplashWindow::SplashWindow(const settings::SystemDefaults& defaults, QWidget* parent,
                           std::chrono::milliseconds closeAfter)
    : ThemedWindow("splash2", parent), closeAfter_(closeAfter) {
  setWindowTitle("Zorvik - Brevantis special edition");
  setFont(ThemeFont("Tahoma", 8, 400));
  UseLightPalette(*this);
  setDoubleBuffered(true);
  setLazyDisplay(defaults.lazyDisplay != 0);
  setWallpaper("~toolbar.bmp");

  const QFont& units = font();
  setFixedSize(SizeFromDialogUnits(units, 224, 110));
  AddPicture(*this, "~CALC.ICO", FromDialogUnits(units, 3, 2, 23, 23))->setObjectName("IMAGE1");

  QLabel* title =
      AddText(*this, "Zorvik special edition", FromDialogUnits(units, 30, 4, 0, 0).topLeft());
  title->setObjectName("STRING3");
  title->setFont(ThemeFont("Tahoma", 14, 700));
  title->adjustSize();

  auto* box = new FrameBox(this);
  box->setObjectName("BOX1");
  box->setGeometry(FromDialogUnits(units, 27, 30, 191, 32));
  box->setFillColour(Qt::white);
  box->setBorderColour(QColor(0x2F, 0x3A, 0x4A));
  AddPicture(*this, "~Logo", FromDialogUnits(units, 29, 31, 187, 30))->setObjectName("IMAGE2");

  QLabel* copyright = AddText(*this, "Copyright \u00A9 2026 Brevantis. All rights reserved.",
                              FromDialogUnits(units, 18, 81, 0, 0).topLeft());
  copyright->setObjectName("COPYRIGHT");
  QLabel* contact = AddText(*this, "Contact: zorvik@brevantis.example",
                            copyright->geometry().bottomLeft() + QPoint(0, 2));
  contact->setObjectName("EMAILADDRESS");

  closeTimer_.setSingleShot(true);
  connect(&closeTimer_, &QTimer::timeout, this, &QDialog::close);
}

void SplashWindow::Open() {
  ShowThemed();
  MoveOntoDesktop(*this);
  if (closeAfter_.count() > 0) {
    closeTimer_.start(closeAfter_);
  }
}

void SplashWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    close();
  }
}

void SplashWindow::mouseDoubleClickEvent(QMouseEvent*) {
  close();
}

void SplashWindow::changeEvent(QEvent* event) {
  ThemedWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) {
    return;
  }
  // Only a window that had the focus can lose it; one that never got it
  // (another window kept the focus while it opened) waits for its timer.
  if (isActiveWindow()) {
    wasActive_ = true;
  } else if (wasActive_ && isVisible()) {
    close();
  }
}

}  // namespace zorv::windows
