#pragma once
// A check box that shows an icon ("~CheckOn.ico" or "~CheckOff.ico", set by
// SetCheckIcon) in place of the platform's tick, on a filled background.

#include <QCheckBox>

namespace zorv::windows {

class ThemedCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit ThemedCheckBox(const QString& text, QWidget* parent = nullptr);

  // Which of the two images is shown; set by SetCheckIcon. Returns true when
  // it changed.
  bool setShowsOnIcon(bool on);
  bool showsOnIcon() const { return showsOn_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  int iconExtent() const;
  bool showsOn_ = false;
};

}  // namespace zorv::windows
