#pragma once
// A window's placement in the placement file, translated between Qt and the
// plain window state that the placement rules work on. Positions and sizes
// are in pixels.

#include <string_view>

#include "platform/IniFile.h"

class QWidget;

namespace zorv::windows {

// Applies the placement saved in `section`, if any, and then moves a window
// that lies partly off the visible desktop onto it. The saved size is applied
// only to a resizable window, and reduced to the screen's available area when
// it is larger. False when the section held no placement.
bool RestoreWindowPlacement(QWidget& window, const platform::IniFile& file,
                            std::string_view section, bool resizable);

// Writes the window's placement to `section`.
void SaveWindowPlacement(const QWidget& window, platform::IniFile& file, std::string_view section,
                         bool resizable);

// Moves a window that does not lie wholly on one screen's available area onto
// the nearest screen, reducing a resizable window that is larger than it; a
// maximised window is left alone.
void MoveOntoDesktop(QWidget& window);

// Moves a window whose frame (or the frame it will get, judged by the
// program's framed windows) does not lie wholly on one screen's available
// area onto the nearest screen, as far as its size lets it; never resizes.
void MoveFrameOntoDesktop(QWidget& window);

// Centres the window's frame on its screen's available area: the place of a
// window that has no saved one.
void CentreOnScreen(QWidget& window);

// Where a window goes once shown when the placement file gave it no place.
enum class Unplaced { StaysWhereQtPutsIt, BroughtOntoDesktop, Centred };

// What gives a window a place of its own as it settles.
enum class PlacedWhen {
  PlacementRestored,  // the section's placement could be applied ("Maximize" Yes or No)
  PositionSaved,      // the section holds a position or "Maximize"
};

// How a window keeps its place in its section of the placement file.
struct PlacementRules {
  std::string_view section = {};  // "": none, nothing is restored or saved
  bool resizable = false;         // the size is restored and saved too
  PlacedWhen placedWhen = PlacedWhen::PlacementRestored;
  Unplaced unplaced = Unplaced::StaysWhereQtPutsIt;
  bool savedOnClose = true;  // false: restored, never saved
};

// One window's section of the placement file: restored as the window opens,
// saved as it closes, and only when it was opened. Without a file nothing is
// restored or saved.
class KeptPlacement {
 public:
  KeptPlacement(platform::IniFile* file, std::string_view section, bool resizable)
      : file_(file), section_(section), resizable_(resizable) {}

  platform::IniFile* file() const { return file_; }
  void setFile(platform::IniFile* file) { file_ = file; }
  // Whether the section holds a position or "Maximize".
  bool HasSavedPlace() const;
  // Applies the saved placement. Called while the window is still hidden: a
  // window manager takes a move made before it has framed the window as the
  // inside's position, which would shift the window by its frame at every
  // opening. False when nothing was applied.
  bool Restore(QWidget& window) const;
  // Called once the window shows (centring and bringing onto the desktop
  // need the frame): a placed window is brought onto the desktop, an
  // unplaced one goes where `unplaced` says. From now on closing saves.
  void Settle(QWidget& window, bool placed, Unplaced unplaced);
  // Whether closing now would save: the window was opened, with a file.
  bool SavesOnClose() const { return opened_ && file_ != nullptr; }
  // Called as the window closes: saves the placement when it was opened.
  void SaveOnClose(const QWidget& window);

 private:
  platform::IniFile* file_;
  std::string_view section_;
  bool resizable_;
  bool opened_ = false;
};

}  // namespace zorv::windows
