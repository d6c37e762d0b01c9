/*
 * Builds a fixed-size picture window from a table of controls and closes it again without any
 * button. The constructor does all the setup, including a single-shot timer; Open() shows the
 * window and starts that timer when the interval is positive. Mouse presses, focus loss and the
 * timer all end in close(). The focus rule depends on wasActive_, which changeEvent sets when the
 * window becomes active.
 */
#include "windows/help/SplashWindow.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "settings/SystemDefaults.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Images.h"
#include "windows/kit/theme/Theme.h"

namespace zorv::windows {

namespace {

constexpr ControlRow kControls[] = {
    {.number = 1,
     .name = "IMAGE1",
     .kind = ControlKind::Picture,
     .placing = Placing::Geometry,
     .place = {3, 2, 23, 23},
     .image = "~CALC.ICO"},
    {.number = 2,
     .name = "STRING3",
     .text = "Zorvik special edition",
     .placing = Placing::Geometry,
     .place = {30, 4},
     .font = {.family = "Tahoma", .points = 14, .style = 700}},
    {.number = 3,
     .name = "BOX1",
     .kind = ControlKind::FrameBox,
     .placing = Placing::Geometry,
     .place = {27, 30, 191, 32}},
    {.number = 4,
     .name = "IMAGE2",
     .kind = ControlKind::Picture,
     .placing = Placing::Geometry,
     .place = {29, 31, 187, 30},
     .image = "~Logo"},
    {.number = 5,
     .name = "COPYRIGHT",
     .text = "Copyright \xA9 2026 Brevantis. All rights reserved.",
     .placing = Placing::Geometry,
     .place = {18, 81}},
    // The constructor places it just below the copyright line, whatever its height.
    {.number = 6, .name = "EMAILADDRESS", .text = "Contact: zorvik@brevantis.example"},
};

}  // namespace

SplashWindow::SplashWindow(const settings::SystemDefaults& defaults, QWidget* parent,
                           std::chrono::milliseconds closeAfter)
    : ThemedWindow("splash2", parent), closeAfter_(closeAfter) {
  setWindowTitle("Zorvik - Brevantis special edition");
  setPlacement({.unplaced = Unplaced::BroughtOntoDesktop});
  setFont(ThemeFont("Tahoma", 8, 400));
  UseLightPalette(*this);
  setDoubleBuffered(true);
  setLazyDisplay(defaults.lazyDisplay != 0);
  setWallpaper("~toolbar.bmp");
  // The dialog units are converted with font(), so the font must be set before this. The drawing
  // prepared below reads size(), so it has to come after.
  setFixedSize(SizeFromDialogUnits(font(), 224, 110));
  if (defaults.lazyDisplay == 0)
    PrepareDrawing("~toolbar.bmp", size() * devicePixelRatioF());

  const BuiltControls built = BuildControls(*this, kControls);
  auto* box = built.Get<FrameBox>("BOX1");
  box->setFillColour(Qt::white);
  box->setBorderColour(QColor(0x2F, 0x3A, 0x4A));
  auto* contact = built.Get<QLabel>("EMAILADDRESS");
  contact->move(built.Get<QLabel>("COPYRIGHT")->geometry().bottomLeft() + QPoint(0, 2));
  contact->adjustSize();

  closeTimer_.setSingleShot(true);
  connect(&closeTimer_, &QTimer::timeout, this, &QDialog::close);
}

void SplashWindow::Open() {
  showPlaced();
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
    // The visibility test keeps a loss of activation that arrives once the window is already
    // hidden from calling close() a second time.
    close();
  }
}

}  // namespace zorv::windows
