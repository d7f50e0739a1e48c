#include "look.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <utility>

#include "platform/desktopfont.h"

namespace look {

namespace {

QFont font(const char *family, qreal points, QFont::Weight weight, QFont::StyleHint kind)
{
    QFont font;
    font.setFamilies(standIns(QString::fromLatin1(family)));
    // Where none of them is there, the system's choice is at least of the same kind.
    font.setStyleHint(kind);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

QStringList standIns(const QString &family)
{
    // First what every Windows since 2000 has; then Liberation, of the same metrics, which
    // Wine draws for those two and Debian's Wine comes with; then fonts Debian installs widely.
    if (family == QLatin1String(msSansSerifFamily))
        return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                QStringLiteral("DejaVu Sans")};
    if (family == QLatin1String(romanFamily))
        return {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                QStringLiteral("Tinos"), QStringLiteral("Nimbus Roman"),
                QStringLiteral("DejaVu Serif")};
    return {family};
}

QFont msSansSerif(qreal points, QFont::Weight weight)
{
    return font(msSansSerifFamily, points, weight, QFont::SansSerif);
}

QFont roman(qreal points)
{
    return font(romanFamily, points, QFont::Normal, QFont::Serif);
}

void settleDesktopFonts()
{
    static const bool settled = [] {
        // The desktop sets these classes' fonts apart from the rest. All are read first:
        // setting the application's font forgets the classes' own.
        QList<std::pair<const char *, QFont>> missing;
        for (const char *kind :
             {static_cast<const char *>(nullptr), "QMenuBar", "QMenu", "QPushButton", "QLabel"}) {
            if (const QFont desktop = QApplication::font(kind); !platform::drawsAsNamed(desktop))
                missing.append({kind, desktop});
        }
        for (auto &[kind, font] : missing) {
            font.setFamilies(standIns(QString::fromLatin1(msSansSerifFamily)));
            font.setStyleHint(QFont::SansSerif);
            QApplication::setFont(font, kind);
        }
        return true;
    }();
    Q_UNUSED(settled);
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
    // The application and its first window take the same icon as the program starts: its
    // pictures are read once.
    static QHash<QString, QIcon> icons;
    // Pictures outlive no application.
    static const bool cleared = [] {
        qAddPostRoutine([] { icons.clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    if (const auto known = icons.constFind(name); known != icons.constEnd())
        return *known;
    // Both sizes at both scales, so that a window manager finds the one it draws.
    QIcon icon;
    for (int size : {16, 32}) {
        const QString path = QStringLiteral(":/%1-%2.png").arg(name).arg(size);
        icon.addPixmap(QPixmap::fromImage(picture(path)));
        icon.addPixmap(QPixmap::fromImage(twiceAsFine(path)));
    }
    icons.insert(name, icon);
    return icon;
}

} // namespace look
