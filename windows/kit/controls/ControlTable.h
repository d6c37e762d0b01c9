#pragma once
// A window's controls written as a table, one row per control in the order of
// the window's definition (number or name, kind, text, tooltip lines, key,
// place in dialog units, font), and built by one routine. The window then
// keeps only its wiring: what the controls do, and any layout of its own.
//   constexpr ControlRow kControls[] = {
//       {.name = "?STO", .kind = ControlKind::PushButton, .text = "S&TO",
//        .tip = {"Move result", "to memory", "(Alt T)"},
//        .placing = Placing::Fixed, .place = {.width = 28, .height = 19},
//        .font = {.points = 12, .style = 700}, .flags = kGrowsToText},
//   };
//   const BuiltControls built = BuildControls(*this, kControls);
//   sto_ = built.Get<QPushButton>("?STO");

#include <QKeyCombination>
#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace zorv::windows {

enum class ControlKind {
  Label,          // text; with `buddy`, the control it names and gives the Alt key to
  Picture,        // the image `image`, scaled to its place
  LineEdit,       // `text` is its first content
  PlainTextEdit,  // `text` is its first content
  PushButton,     // never pressed by Enter in a box unless kAutoDefault or kDefaultButton
  ToolButton,     // its text beside its icon, or the icon alone with kIconOnly
  CheckBox,       // a ThemedCheckBox
  SpinBox,        // from `least` to `most`
  FrameBox,       // a stand-alone box; its colours are the window's
  GroupBox,       // `text` is its title
  TabWidget,
  Page,      // a page of the TabWidget that is its parent; `text` is the tab's title
  Panel,     // a plain holder for other controls
  List,      // a table view: whole rows, one at a time, not editable, no row headings
  Splitter,  // vertical; the rows whose parent it is become its panes, in order
};

// How the row's place applies to the control.
enum class Placing {
  None,      // a layout of the window decides
  Geometry,  // x, y, width and height within the parent; a zero width or
             // height takes the control's own size there
  Fixed,     // width and height fixed; a zero one is left to the layout
  Minimum,   // at least width and height; a zero one is left to the layout
};

// Dialog units of the window's font (see DialogUnits.h).
struct DialogPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The control's own font, each part left zero taking the window's: typeface
// (Latin-1), size in points, style as a theme gives it (weight plus 4096
// italic, 8192 underline, 16384 strikeout). All zero: the window's font.
struct ControlFont {
  const char* family = nullptr;
  int points = 0;
  int style = 0;
};

enum ControlFlag : unsigned {
  kIconOnly = 1u << 0,        // a tool button shows its icon alone; its text gives the Alt key
  kGrowsToText = 1u << 1,     // Fixed or Minimum, but never smaller than the text needs: a
                              // button its text and icon across and a line down, another
                              // control its size hint's height
  kSquareIcon = 1u << 2,      // the icon's share is taken of the place's height, both ways
  kReadOnly = 1u << 3,        // line and text edits
  kNoFocus = 1u << 4,         // never takes the focus
  kTabFocusOnly = 1u << 5,    // a button that a click does not focus (Qt's tool-button way)
  kTabMovesFocus = 1u << 6,   // Tab in a text edit moves on instead of typing a tab
  kNoFrame = 1u << 7,         // a text edit or list without its own frame
  kPlainText = 1u << 8,       // a label's text is never read as markup
  kFlat = 1u << 9,            // a flat group box
  kCustomMenu = 1u << 10,     // the window shows its own context menu
  kDefaultButton = 1u << 11,  // the push button Enter presses
  kAutoDefault = 1u << 12,    // a push button that becomes the default when focused
  kAutoRaise = 1u << 13,      // a tool button drawn flat until the pointer is over it
};

struct ControlRow {
  int number = 0;         // the definition's control number; 0: none
  const char* name = "";  // object name, unique in the table ("?STO")
  ControlKind kind = ControlKind::Label;
  const char* parent = nullptr;      // name of an earlier row it lies in; null: the window
  const char* text = "";             // Latin-1; "&" marks the Alt key
  std::array<const char*, 6> tip{};  // tooltip lines; a "\r\n" inside a line also breaks
  const char* statusTip = nullptr;
  const char* accessibleName = nullptr;  // when neither its text nor a label names it well
  const char* buddy = nullptr;           // a label: the row it names
  QKeyCombination key{};                 // shortcut; a control that is no button takes the
                                         // focus with it
  Placing placing = Placing::None;
  DialogPlace place{};
  ControlFont font{};
  const char* image = nullptr;  // a button's icon or a picture, as LoadIcon names it
  int iconShare = 0;            // the icon's size in percent of the place; 0: the
                                // style's own size
  int maxLength = 0;            // a line edit's or multi-line box's characters; 0: no limit
  int least = 0;                // a spin box's range
  int most = 0;
  Qt::Alignment align{};    // of a label's or line edit's text
  unsigned flags = 0;       // ControlFlag values
  int leastWidthShare = 0;  // the share of the place's width, in percent, that the row's
                            // placing gives (a box that may shrink below its definition
                            // to that share); 0: the whole width
  // A control of the window's own class, made inside `parent` in place of
  // the kind's; the kind still says what the rest of the row means to it.
  QWidget* (*make)(QWidget& parent) = nullptr;
};

// The controls built from a table, by name and by number. The pointers are
// owned by the window and live as long as it does.
class BuiltControls {
 public:
  // nullptr when no row has the name or number.
  QWidget* Find(std::string_view name) const;
  QWidget* Find(int number) const;

  // The control of the row; a missing name or another kind of control is a
  // fault of the window's table and stops the program with its name.
  template <typename Control>
  Control* Get(std::string_view name) const {
    return checked<Control>(Find(name), name);
  }
  template <typename Control>
  Control* Get(int number) const {
    return checked<Control>(Find(number), std::to_string(number));
  }

  void Add(const ControlRow& row, QWidget& control);

 private:
  template <typename Control>
  static Control* checked(QWidget* found, std::string_view what) {
    auto* control = qobject_cast<Control*>(found);
    if (control == nullptr)
      fail(found != nullptr ? "another kind of control at" : "no control", what);
    return control;
  }
  [[noreturn]] static void fail(const char* fault, std::string_view what);

  std::map<std::string, QWidget*, std::less<>> byName_;
  std::map<int, QWidget*> byNumber_;
};

// Creates the rows' controls in `window` in the table's order (which is also
// the order Tab visits them in), places them in dialog units of the window's
// present font and gives each an accessible name: the one of its row, else its
// visible text without "&", else the text of the label naming it as its buddy
// (without "&" and a closing ":"), else its tooltip's first line.
BuiltControls BuildControls(QWidget& window, std::span<const ControlRow> rows);

// A row's tooltip as the control shows it: the lines joined with line breaks.
QString ToolTipOf(const ControlRow& row);

// Text without its "&" Alt-key marks ("&&" stays one "&"), trimmed.
QString WithoutAltMarks(const QString& text);

}  // namespace zorv::windows
