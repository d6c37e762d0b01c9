#pragma once
// A rounded, filled and bordered box drawn behind a control, slightly larger
// than it, so that entry fields sit on a coloured note. The box follows its
// control: it moves, resizes, shows and hides with it and stays below it.

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace zorv::windows {

class FrameBox : public QWidget {
  Q_OBJECT

 public:
  // A stand-alone box (no control to follow), e.g. a box of its own in a form.
  explicit FrameBox(QWidget* parent = nullptr);

  // A box around `control`, created as its sibling; it stays hidden while the
  // control has no parent.
  static FrameBox* Around(QWidget& control);
  // The box created around `control`, or nullptr.
  static FrameBox* Of(const QWidget& control);

  QWidget* control() const { return control_; }

  QColor fillColour() const { return fill_; }
  QColor borderColour() const { return border_; }
  // Each returns true when the colour changed (and the box was repainted).
  bool setFillColour(const QColor& colour);
  bool setBorderColour(const QColor& colour);

  // The margin around the control: 2 dialog units to the left and right,
  // 1 above and below.
  QMargins margins() const;
  // Places the box around its control again.
  void followControl();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> control_;
  QColor fill_ = Qt::white;
  QColor border_ = QColor(192, 192, 192);
};

}  // namespace zorv::windows
