#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

class QIcon;
class QImage;
class QPixmap;
class QWidget;

// The colours, fonts and pictures the windows are drawn with.
namespace look {

inline constexpr QColor black{0, 0, 0};
inline constexpr QColor white{255, 255, 255};
inline constexpr QColor green{0, 128, 0};
inline constexpr QColor navy{0, 0, 128};

inline constexpr auto msSansSerifFamily = "MS Sans Serif";
inline constexpr auto romanFamily = "Roman";

// The faces drawn for one of the design's families, in the order they are looked for. The
// design's own are bitmap fonts, which Qt 6 does not draw: on Windows, and under Wine, whose
// "MS Sans Serif" holds bitmaps only, asking for them by name would draw some other font.
QStringList standIns(const QString &family);

// The design's named families, drawn in their stand-ins.
QFont msSansSerif(qreal points, QFont::Weight weight);
QFont roman(qreal points);

// Keeps the desktop's own fonts for the menus, buttons and texts that the design leaves to
// it; only where the system lacks the face one of them names, the design's sans stand-ins
// take its place, at its size. Done once, by the windows that use them.
void settleDesktopFonts();

// Fills the widget's whole rectangle with the background colour. A text colour that is not
// given leaves the window text colour of the user's scheme.
void paint(QWidget *widget, const QColor &background, const QColor &text = {});

// A picture file read in the format its name ends in. Qt would otherwise load every image
// format plugin it has to ask each whether it knows the file, PNG and BMP included.
QImage picture(const QString &path);

// The picture for the screens the program has: where one of them has more than one device
// pixel to the pixel, the twice as fine file of the same name with "@2x" before its
// extension, Qt's convention, when there is one.
QPixmap pixmap(const QString &path);

// The window icon made of the resources :/NAME-16.png and :/NAME-32.png, and their "@2x"
// files.
QIcon icon(const QString &name);

} // namespace look
