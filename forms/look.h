#pragma once

#include <QColor>
#include <QFont>

class QImage;
class QString;
class QWidget;

// The colours, fonts and pictures the windows are drawn with.
namespace look {

inline constexpr QColor black{0, 0, 0};
inline constexpr QColor white{255, 255, 255};
inline constexpr QColor green{0, 128, 0};
inline constexpr QColor navy{0, 0, 128};

inline constexpr auto msSansSerifFamily = "MS Sans Serif";
inline constexpr auto romanFamily = "Roman";

// The design's named families. Hosts without them get close free fonts of the same kind
// through Qt's font substitution, so the widgets keep asking for the names themselves.
QFont msSansSerif(qreal points, QFont::Weight weight);
QFont roman(qreal points);

// Fills the widget's whole rectangle with the background colour. A text colour that is not
// given leaves the window text colour of the user's scheme.
void paint(QWidget *widget, const QColor &background, const QColor &text = {});

// The image of the given size out of an icon file that holds several.
QImage iconImage(const QString &path, int size);

} // namespace look
