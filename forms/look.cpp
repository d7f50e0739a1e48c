#include "look.h"

#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace look {

namespace {

// Metric look-alikes first, then fonts that Debian installs widely.
void insertFontSubstitutions()
{
    static const bool inserted = [] {
        QFont::insertSubstitutions(QString::fromLatin1(msSansSerifFamily),
                                   {QStringLiteral("Microsoft Sans Serif"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QString::fromLatin1(romanFamily),
                                   {QStringLiteral("Times New Roman"),
                                    QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                                    QStringLiteral("Nimbus Roman"),
                                    QStringLiteral("DejaVu Serif")});
        return true;
    }();
    Q_UNUSED(inserted);
}

QFont font(const char *family, qreal points, QFont::Weight weight)
{
    insertFontSubstitutions();
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont msSansSerif(qreal points, QFont::Weight weight)
{
    return font(msSansSerifFamily, points, weight);
}

QFont roman(qreal points)
{
    return font(romanFamily, points, QFont::Normal);
}

void paint(QWidget *widget, const QColor &background, const QColor &text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QImage iconImage(const QString &path, int size)
{
    QImageReader reader(path);
    for (int index = 0; index < reader.imageCount(); ++index) {
        QImage image;
        if (reader.jumpToImage(index) && reader.read(&image) && image.width() == size)
            return image;
    }
    return {};
}

} // namespace look
