#include "look.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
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

QImage picture(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

namespace {

QImage twiceAsFine(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    QImage image = picture(path.left(dot) + QLatin1String("@2x") + path.mid(dot));
    image.setDevicePixelRatio(2);
    return image;
}

} // namespace

QPixmap pixmap(const QString &path)
{
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1) {
        if (const QImage fine = twiceAsFine(path); !fine.isNull())
            return QPixmap::fromImage(fine);
    }
    return QPixmap::fromImage(picture(path));
}

QIcon icon(const QString &name)
{
    // Both sizes at both scales, so that a window manager finds the one it draws.
    QIcon icon;
    for (int size : {16, 32}) {
        const QString path = QStringLiteral(":/%1-%2.png").arg(name).arg(size);
        icon.addPixmap(QPixmap::fromImage(picture(path)));
        icon.addPixmap(QPixmap::fromImage(twiceAsFine(path)));
    }
    return icon;
}

} // namespace look
