#pragma once
// The program's built-in images, named as the settings and windows name them:
// "~CALC.ICO", "~CheckOn.ico", "~Red.bmp", ... The leading '~' and the letter
// case do not matter when looking a built-in image up ("CALC.ICO" finds the
// same image). Any other name is a file path (BMP, GIF, JPEG, ICO, PNG, SVG).

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <string_view>

namespace zorv::windows {

// True when `name` begins with '~' (a built-in image, whether or not it exists).
bool IsBuiltInImageName(std::string_view name);

// The resource path (":/images/....svg") of a built-in image, or "" when the
// program has no image of that name.
QString BuiltInImagePath(std::string_view name);

// The icon for a built-in name or an image file; a null icon when not found.
// A built-in icon is drawn once per size for all the icons made of it.
QIcon LoadIcon(std::string_view name);

// The picture for a built-in name or an image file, rendered at `size` when it
// is a vector image (a file keeps its own size when `size` is empty); a null
// pixmap when not found.
QPixmap LoadPixmap(std::string_view name, QSize size = {});

// True when `name` resolves to a vector image (every built-in image is one),
// which is drawn anew for every size.
bool IsVectorImage(std::string_view name);

// Starts drawing the built-in vector image `name` at `size` pixels on a
// thread of its own when drawings are kept and none of it at that size is:
// the next LoadPixmap of it at that size takes this drawing, waiting for it
// if it is not done yet, and keeps it. For a window that knows the size of
// its wallpaper well before it shows, at a first start.
void PrepareDrawing(std::string_view name, QSize size);

// True when `name` resolves to one of the program's own images, which are
// all sound: the images test draws every one of them.
bool IsBuiltInImage(std::string_view name);

// The program icon "~CALC.ICO", drawn once per size for every window; the
// same icon (one cache key) on every call of the window thread.
QIcon ProgramIcon();

// From now on, drawings of the built-in vector images at a window's size
// (a wallpaper) are kept in `directory`, made for this user alone when
// missing, and read back at the next start instead of being drawn again: the
// pixels as drawn, under a name made of the image's own bytes, its size and
// the toolkit's version, so that a changed image or toolkit draws anew. Only
// the newest few are kept. Without a call, or after one with "", nothing is
// kept on disk.
void KeepDrawingsIn(const QString& directory);

}  // namespace zorv::windows
