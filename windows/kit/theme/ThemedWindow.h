#pragma once
// The base of every themed window: a dialog that paints its wallpaper (tiled
// or stretched), opens hidden until it is themed, takes its place from the
// placement file as it opens and saves it as it closes, registers its window
// name for error boxes while it exists, and answers the log-off question yes.

#include <QDialog>
#include <QPixmap>
#include <string>
#include <vector>

#include "windows/kit/services/WindowPlacement.h"

class QSessionManager;

namespace zorv::windows {

class ThemedWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ThemedWindow(std::string windowName, QWidget* parent = nullptr);
  ~ThemedWindow() override;

  const std::string& windowName() const { return windowName_; }
  void setVisible(bool visible) override;
  // The names of the themed windows that exist on this thread, oldest first;
  // an error box names the last one.
  static const std::vector<std::string>& OpenWindowNames();

  // Opens the window without blocking: themes it and shows it. The base shows
  // it placed (showPlaced()); windows override it with their own theming,
  // which ends in showPlaced().
  virtual void Open();
  // What Run() answers when a window of the same name is already running on
  // this thread: the second request opens nothing.
  static constexpr int kRefused = -1;

  // Opens the window application-modal (the windows beneath take no input
  // and cannot be closed while it shows) and runs it until it closes. A
  // request while a window of this name runs is refused with kRefused.
  int Run();
  // Whether a window of this name is running on this thread.
  static bool IsRunning(const std::string& windowName);

  // Shows the window (the show of showPlaced()), makes "~CALC.ICO" the
  // program-wide icon and gives it to the window too when it has none.
  void ShowThemed();

  // Each setter returns true when the value changed.
  // Wallpaper: a built-in "~" name or an image file; "" for none. A missing
  // image leaves the window without wallpaper.
  bool setWallpaper(const std::string& name);
  const std::string& wallpaper() const { return wallpaper_; }
  bool hasWallpaperImage() const { return wallpaperFound_; }
  bool setWallpaperTiled(bool tiled);
  bool wallpaperTiled() const { return tiled_; }
  // Window icon by name; a missing image keeps the platform's default icon.
  bool setIconName(const std::string& name);
  const std::string& iconName() const { return iconName_; }
  // Qt always draws widgets double-buffered; the flag is kept for the theme.
  bool setDoubleBuffered(bool on);
  bool doubleBuffered() const { return doubleBuffered_; }
  // Lazy display: a stretched wallpaper is scaled quickly from the picture
  // made for the first size instead of being drawn anew for every size.
  bool setLazyDisplay(bool on);
  bool lazyDisplay() const { return lazy_; }

  // The program's main window: a screen reader announces it as an
  // application's window rather than a dialog. Every themed window tells it
  // whether it is modal.
  void setMainWindow(bool on) { mainWindow_ = on; }
  bool isMainWindow() const { return mainWindow_; }

  // The answer to the system's question whether the log-on may end.
  static bool AnswerLogOff() { return true; }

  // Closing saves the window's placement when it was opened and its rules
  // keep one.
  void done(int result) override;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  // How the window is placed as it opens and whether closing saves its
  // place; `file` is the placement file (none: nothing is restored or saved,
  // and the window only settles as `rules.unplaced` says). Given as the
  // window is made.
  void setPlacement(const PlacementRules& rules, platform::IniFile* file = nullptr);
  platform::IniFile* placementFile() const { return placement_.file(); }
  // True when the placement file holds a place of this window.
  bool hasSavedPlace() const { return placement_.HasSavedPlace(); }
  // The last steps of opening, after the window's own theming. The saved
  // placement goes on while the window is still hidden: a window manager
  // takes a move made before it has framed the window as the inside's
  // position, which would shift the window by its frame at every opening.
  // Then the window shows (ShowThemed()) and settles where its rules say,
  // which needs the frame.
  void showPlaced();
  // Called as closing saves the placement, with its file: a window that
  // keeps more in its section writes it here.
  virtual void placementSaved(platform::IniFile& file);

 private:
  // QDialog's own ways of opening lead to Open() and Run(): a window opened
  // by them would miss its theme and the one-window rule. Private, so that
  // a caller names the window's own operations.
  void open() override;
  int exec() override;

  void answerLogOffQuestion(QSessionManager& manager);
  QPixmap wallpaperFor(QSize size);
  const QPixmap& wallpaperPicture();

  std::string windowName_;
  PlacementRules placementRules_;
  KeptPlacement placement_{nullptr, {}, false};
  std::string wallpaper_;
  std::string iconName_;
  // The tile, or the picture lazy display scales. A vector wallpaper that is
  // stretched is drawn at the window's size only, so its picture is made
  // when first needed rather than when the wallpaper is set.
  QPixmap wallpaperImage_;
  bool wallpaperFound_ = false;
  bool wallpaperIsVector_ = false;
  bool hasOwnIcon_ = false;
  QPixmap scaledWallpaper_;
  bool tiled_ = false;
  bool doubleBuffered_ = false;
  bool lazy_ = false;
  bool mainWindow_ = false;
};

}  // namespace zorv::windows
