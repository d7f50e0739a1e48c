#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainterPath>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "forms/form1.h"
#include "forms/form2.h"
#include "forms/form3.h"
#include "forms/form5.h"
#include "forms/label.h"
#include "forms/look.h"

namespace {

// Where a small l's outline lies across its middle and just above its foot: a serif face
// gives it a foot that reaches out on both sides of the stem, a sans face draws a plain bar
// (or one with a tail to one side). A capital I will not do: Tahoma's and Verdana's have feet.
// Taken from the outline, so that hinting and smoothing at the windows' small sizes cannot
// blur it; empty where the face has no outlines at all, as a bitmap font has none.
struct Stem
{
    QRectF middle;
    QRectF foot;
};

Stem stemOf(const QFont &font)
{
    QFont big(font);
    big.setPixelSize(200);
    QPainterPath glyph;
    glyph.addText(0, 0, big, QStringLiteral("l"));
    const QRectF box = glyph.boundingRect();
    if (box.isEmpty())
        return {};
    const auto across = [&](qreal fromBottom) {
        QPainterPath strip;
        strip.addRect(box.left() - 1, box.bottom() - fromBottom * box.height(), box.width() + 2,
                      box.height() / 100);
        return glyph.intersected(strip).boundingRect();
    };
    return {across(0.5), across(0.03)};
}

bool drawnWithSerifs(const QFont &font)
{
    const Stem stem = stemOf(font);
    const qreal reach = stem.middle.width() / 4;
    return stem.foot.left() < stem.middle.left() - reach &&
           stem.foot.right() > stem.middle.right() + reach;
}

std::unique_ptr<QWidget> makeWindow(const QString &name)
{
    if (name == "Form1")
        return std::make_unique<Form1>();
    if (name == "Form2")
        return std::make_unique<Form2>();
    if (name == "Form3")
        return std::make_unique<Form3>();
    return std::make_unique<Form5>();
}

QWidget *partOf(QWidget *window, const QString &name)
{
    if (name.isEmpty())
        return window;
    if (auto *form = qobject_cast<Form1 *>(window))
        return name == "Label1" ? form->Label1 : name == "Label2" ? form->Label2 : form->Label3;
    if (auto *form = qobject_cast<Form2 *>(window)) {
        if (name == "menu bar")
            return form->menuBar();
        return name == "Options" ? static_cast<QWidget *>(form->About) : form->Label1;
    }
    if (auto *form = qobject_cast<Form3 *>(window)) {
        if (name == "Command1")
            return form->Command1;
        if (name == "Command2")
            return form->Command2;
        return name == "Command4" ? static_cast<QWidget *>(form->Command4) : form->Label1;
    }
    return static_cast<Form5 *>(window)->Label1;
}

} // namespace

class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void outlines_data();
    void outlines();
    void designed_data();
    void designed();
    void packageFaces_data();
    void packageFaces();
    void platform_data();
    void platform();
};

// The measure the other cases rest on, on faces whose kind is known.
void TestFonts::outlines_data()
{
    QTest::addColumn<QStringList>("faces");
    QTest::addColumn<bool>("serifs");
    QTest::newRow("sans") << look::standIns(QString::fromLatin1(look::msSansSerifFamily)) << false;
    QTest::newRow("serif") << look::standIns(QString::fromLatin1(look::romanFamily)) << true;
}

void TestFonts::outlines()
{
    QFETCH(QStringList, faces);
    QFETCH(bool, serifs);
    QFont font;
    font.setFamilies(faces);
    const Stem stem = stemOf(font);
    QVERIFY2(stem.middle.width() > 0, qPrintable(QFontInfo(font).family() + " has no outlines"));
    QCOMPARE(drawnWithSerifs(font), serifs);
}

void TestFonts::designed_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");
    const QString sans = QString::fromLatin1(look::msSansSerifFamily);
    QTest::newRow("title window") << "Form1"
                                  << "" << sans << 8.25 << true;
    QTest::newRow("title") << "Form1"
                           << "Label1" << sans << 24.0 << true;
    QTest::newRow("version line") << "Form1"
                                  << "Label3" << sans << 12.0 << true;
    QTest::newRow("maker's notice") << "Form1"
                                    << "Label2" << sans << 8.25 << true;
    QTest::newRow("prompt line") << "Form2"
                                 << "Label1" << QString::fromLatin1(look::romanFamily) << 12.0
                                 << false;
    QTest::newRow("answer") << "Form5"
                            << "Label1" << sans << 8.25 << false;
}

// The face a designed text is drawn in: the first stand-in for its family that the system
// has, never the design's bitmap font nor whatever the system would pick, in the size, weight
// and kind the design asks for.
void TestFonts::designed()
{
    QFETCH(QString, window);
    QFETCH(QString, part);
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    const auto form = makeWindow(window);
    const QFont font = partOf(form.get(), part)->font();
    const QFontInfo drawn(font);
    QCOMPARE(drawn.pointSizeF(), points);
    QCOMPARE(drawn.bold(), bold);

    const QStringList standIns = look::standIns(family);
    QString first;
    for (const QString &face : standIns) {
        if (QFontDatabase::hasFamily(face)) {
            first = face;
            break;
        }
    }
    QVERIFY2(!first.isEmpty(), qPrintable("the system has none of " + standIns.join(", ")));
    // Qt names a family that several foundries make with the foundry: "Nimbus Sans [urw]".
    QCOMPARE(drawn.family().section(QStringLiteral(" ["), 0, 0), first);
    QCOMPARE(drawnWithSerifs(font), family == QLatin1String(look::romanFamily));
}

void TestFonts::packageFaces_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("part");
    // Windows' own face, where the system has it, else the package's of the same metrics.
    QTest::addColumn<QStringList>("faces");
    const QStringList sans = {QStringLiteral("Microsoft Sans Serif"),
                              QStringLiteral("Liberation Sans")};
    const QStringList serif = {QStringLiteral("Times New Roman"),
                               QStringLiteral("Liberation Serif")};
    QTest::newRow("title window") << "Form1"
                                  << "" << sans;
    QTest::newRow("title") << "Form1"
                           << "Label1" << sans;
    QTest::newRow("version line") << "Form1"
                                  << "Label3" << sans;
    QTest::newRow("maker's notice") << "Form1"
                                    << "Label2" << sans;
    QTest::newRow("prompt line") << "Form2"
                                 << "Label1" << serif;
    QTest::newRow("answer") << "Form5"
                            << "Label1" << sans;
}

// On a machine with the package's fonts, the face of the metrics the design's sizes were made
// for, whatever else the system has that looks alike.
void TestFonts::packageFaces()
{
    QFETCH(QString, window);
    QFETCH(QString, part);
    QFETCH(QStringList, faces);
    QVERIFY2(QFontDatabase::hasFamily(faces.last()),
             qPrintable("the system lacks " + faces.last() + ", which the package depends on"));
    const QString expected = QFontDatabase::hasFamily(faces.first()) ? faces.first() : faces.last();
    const auto form = makeWindow(window);
    const QString drawn = QFontInfo(partOf(form.get(), part)->font()).family();
    QVERIFY2(drawn.section(QStringLiteral(" ["), 0, 0) == expected,
             qPrintable(QStringLiteral("the %1 is drawn in %2, not in %3, the face of the design's "
                                       "metrics that the package brings: a machine with only the "
                                       "package's fonts draws it in another")
                            .arg(QString::fromUtf8(QTest::currentDataTag()), drawn, expected)));
}

void TestFonts::platform_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("part");
    QTest::newRow("menu bar") << "Form2"
                              << "menu bar";
    QTest::newRow("Options menu") << "Form2"
                                  << "Options";
    QTest::newRow("E-Mail Author") << "Form3"
                                   << "Command1";
    QTest::newRow("Help") << "Form3"
                          << "Command2";
    QTest::newRow("About Zarvolt") << "Form3"
                                   << "Command4";
    QTest::newRow("help text") << "Form3"
                               << "Label1";
}

// The menu and the help window take the desktop's own font, drawn as a sans face: where the
// system lacks the face the desktop names, in one of the design's sans stand-ins.
void TestFonts::platform()
{
    QFETCH(QString, window);
    QFETCH(QString, part);
    const auto form = makeWindow(window);
    QWidget *widget = partOf(form.get(), part);
    const QFont font = widget->font();
    QCOMPARE(font, QApplication::font(widget));
    const QFontInfo drawn(font);
#ifdef Q_OS_WIN
    // Windows names a face of its own; drawn as another, it is missing.
    const QStringList standIns = look::standIns(QString::fromLatin1(look::msSansSerifFamily));
    QVERIFY2(drawn.family() == font.family() || standIns.contains(drawn.family()),
             qPrintable(drawn.family() + " stands in for " + font.family()));
#endif
    QVERIFY2(!drawnWithSerifs(font), qPrintable(drawn.family() + " is drawn with serifs"));
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
