#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtEndian>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/windowset.h"
#include "forms/form1.h"
#include "forms/form2.h"
#include "forms/form3.h"
#include "forms/form5.h"
#include "forms/label.h"
#include "platform/windowframe.h"
#include "support/desktop.h"

namespace {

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

// The table's places of the windows' outer top-left corners.
QPoint placeOf(const QString &window)
{
    static const QHash<QString, QPoint> places{
        {"Form1", {76, 115}}, {"Form2", {172, 96}}, {"Form5", {225, 97}}, {"Form3", {166, 131}}};
    return places.value(window);
}

// A control of a window by its name; no name is the client area, which the ball window's
// pictures and control places belong to.
QWidget *partOf(QWidget *window, const QString &name)
{
    if (auto *form = qobject_cast<Form1 *>(window)) {
        return name == "Label1"   ? form->Label1
               : name == "Label2" ? form->Label2
               : name == "Label3" ? static_cast<QWidget *>(form->Label3)
                                  : form;
    }
    if (auto *form = qobject_cast<Form2 *>(window))
        return name.isEmpty() ? static_cast<QWidget *>(form->ball) : form->Label1;
    if (auto *form = qobject_cast<Form5 *>(window))
        return name.isEmpty() ? static_cast<QWidget *>(form) : form->Label1;
    auto *form = qobject_cast<Form3 *>(window);
    return name == "Command1"   ? form->Command1
           : name == "Command2" ? form->Command2
           : name == "Command4" ? form->Command4
           : name == "Label1"   ? static_cast<QWidget *>(form->Label1)
                                : form;
}

// What the screen shows over a widget, frame and overlapping windows included.
QImage onScreen(QWidget *widget)
{
    QScreen *screen = widget->screen();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    return screen->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// What the screen shows of the widget once it has stopped changing: a window that grew once it
// was mapped (the answer window, widened for its caption) may be drawn again a moment later.
QImage settledOnScreen(QWidget *widget)
{
    QImage last = onScreen(widget);
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QTest::qWait(100);
        const QImage now = onScreen(widget);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

// Whether some pixel has the colour, or nearly: small text is smoothed and may leave no
// pixel of the pure colour.
bool showsColour(const QImage &image, const QColor &colour)
{
    constexpr int near = 48;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) <= near &&
                qAbs(pixel.green() - colour.green()) <= near &&
                qAbs(pixel.blue() - colour.blue()) <= near)
                return true;
        }
    }
    return false;
}

// Opens the window and waits until the window manager has framed and placed it.
bool showFramed(QWidget *window, const QPoint &place)
{
    window->show();
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitFor([&] {
               return !window->windowHandle()->frameMargins().isNull() &&
                      window->frameGeometry().topLeft() == place;
           });
}

QRect rectIn(QWidget *window, const QWidget *control)
{
    return {control->mapTo(window, QPoint(0, 0)), control->size()};
}

QList<QWidget *> controlsOf(QWidget *window)
{
    QList<QWidget *> controls;
    for (Label *label : window->findChildren<Label *>())
        controls.append(label);
    for (QPushButton *button : window->findChildren<QPushButton *>())
        controls.append(button);
    return controls;
}

// The rows of a label that carry text, as [first, last] pairs, one per line of text.
struct Line
{
    int top, bottom, left, right;
};
QList<Line> textLines(const QImage &image, const QColor &background)
{
    QList<Line> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.append({y, y, left, right});
        Line &line = lines.last();
        line.bottom = y;
        line.left = qMin(line.left, left);
        line.right = qMax(line.right, right);
        inLine = true;
    }
    return lines;
}

quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 le16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The image of the given size out of an icon file that holds several.
QImage icoImage(const QString &path, int size)
{
    QImageReader reader(path);
    for (int index = 0; index < reader.imageCount(); ++index) {
        QImage image;
        if (reader.jumpToImage(index) && reader.read(&image) && image.width() == size)
            return image.convertToFormat(QImage::Format_ARGB32);
    }
    return {};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString assetsDir = QStringLiteral(ZARVOLT_ASSETS_DIR);

// Runs a helper program against an X display; nothing if it failed or took too long.
std::optional<QString> runOn(const QString &display, const QString &program,
                             const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The outer rectangle of the visible window with this caption, as xdotool reports it.
QRect windowOn(const QString &display, const QString &caption)
{
    const QString shell = runOn(display, QStringLiteral("xdotool"),
                                {"search", "--sync", "--onlyvisible", "--name", '^' + caption + '$',
                                 "getwindowgeometry", "--shell"})
                              .value_or(QString());
    QHash<QString, int> values;
    for (const QString &line : shell.split('\n', Qt::SkipEmptyParts))
        values.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
    return {values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT")};
}

// The outer rectangle of a window as the X server has it now: the client area grown by the
// frame the window manager says it put round it.
std::optional<QRect> outerOnServer(WId window)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString id = QString::number(window);
    const auto info = runOn(display, QStringLiteral("xwininfo"), {"-id", id});
    const auto extents =
        runOn(display, QStringLiteral("xprop"), {"-id", id, "-notype", "_NET_FRAME_EXTENTS"});
    if (!info || !extents)
        return std::nullopt;
    QHash<QString, int> values;
    for (const QString &line : info->split('\n', Qt::SkipEmptyParts))
        values.insert(line.section(':', 0, 0).trimmed(), line.section(':', 1).trimmed().toInt());
    // "_NET_FRAME_EXTENTS = left, right, top, bottom"
    const QStringList frame = extents->section('=', 1).split(',');
    if (frame.size() != 4)
        return std::nullopt;
    const int left = frame[0].toInt(), right = frame[1].toInt(), top = frame[2].toInt(),
              bottom = frame[3].toInt();
    return QRect(values.value("Absolute upper-left X") - left,
                 values.value("Absolute upper-left Y") - top, values.value("Width") + left + right,
                 values.value("Height") + top + bottom);
}

const char *const firstWindowFlag = "--first-window";
const char *const titleWindowFlag = "--title-window";

// Notes what a window is like when it is first exposed, and whether it changes after.
class FirstExposure : public QObject
{
public:
    explicit FirstExposure(QWidget *window) : m_window(window) { window->installEventFilter(this); }

    // Installed after the window's own filters, so this one sees an expose before they do.
    void watchHandle() { m_window->windowHandle()->installEventFilter(this); }

    std::optional<QRect> outer;
    QSize client;
    int resizesAfter = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window->windowHandle() && event->type() == QEvent::Expose &&
            !client.isValid() && m_window->windowHandle()->isExposed()) {
            client = m_window->size();
            outer = outerOnServer(m_window->winId());
        } else if (watched == m_window && client.isValid() && event->type() == QEvent::Resize) {
            ++resizesAfter;
        }
        return false;
    }

private:
    QWidget *m_window;
};

// The image format plugins this process has loaded.
QStringList imagePluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains("/imageformats/") && !plugins.contains(path))
            plugins.append(path);
    }
    return plugins;
}

// A process's first title window, as at start-up: no window before it has told the program
// what frame the window manager puts on its windows. Prints what it saw, one "name: numbers"
// a line.
int firstWindowChildMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    const auto supported = runOn(qEnvironmentVariable("DISPLAY"), QStringLiteral("xprop"),
                                 {"-root", "_NET_SUPPORTED"});
    const bool managerAnswers = supported && supported->contains("_NET_REQUEST_FRAME_EXTENTS");
    Form1 form;
    // Asked as the window is made, such a manager answers before the window is shown.
    const bool answeredEarly =
        managerAnswers && form.windowHandle() && QTest::qWaitFor([&] {
            return platform::declaredFrameExtents(form.windowHandle()).has_value();
        });
    FirstExposure seen(&form);
    form.show();
    seen.watchHandle();
    if (!QTest::qWaitFor([&] { return form.frameGeometry().topLeft() == placeOf("Form1"); }))
        return 1;
    // Long enough for a late fit after mapping to come and be drawn.
    QTest::qWait(500);
    const auto print = [](const char *name, const QRect &rect) {
        std::printf("%s: %d %d %d %d\n", name, rect.x(), rect.y(), rect.width(), rect.height());
    };
    print("outer when first exposed", seen.outer.value_or(QRect()));
    print("client when first exposed", QRect(QPoint(), seen.client));
    print("outer settled", form.frameGeometry());
    print("client settled", form.rect());
    std::printf("resizes after first exposed: %d\n", seen.resizesAfter);
    std::printf("frame asked before shown, answered: %d %d\n", managerAnswers, answeredEarly);
    const QStringList plugins = imagePluginsLoaded();
    std::printf("image format plugins loaded: %d\n", int(plugins.size()));
    for (const QString &plugin : plugins)
        std::fprintf(stderr, "loaded %s\n", qPrintable(plugin));
    return 0;
}

// Starts as the program does, and ends once its title window is shown and exposed.
int titleWindowChildMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    WindowSet windows;
    Form1 *title = windows.show<Form1>();
    if (!QTest::qWaitForWindowExposed(title, 10000) || !title->isVisible())
        return 3;
    std::printf("title window shown on %s\n", qPrintable(QGuiApplication::platformName()));
    return 0;
}

} // namespace

#define REQUIRE_DESKTOP()                                                                          \
    do {                                                                                           \
        if (!m_noDesktop.isEmpty())                                                                \
            QSKIP(qPrintable(m_noDesktop));                                                        \
    } while (false)

class TestForms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void frames_data();
    void frames();
    void titleWindowAtStartUp();
    void otherPlatforms_data();
    void otherPlatforms();
    void fixedLayout_data();
    void fixedLayout();
    void promptLineSitsBelowTheMenuBar();
    void colours_data();
    void colours();
    void labelTexts_data();
    void labelTexts();
    void emptyHelpTextIsBlack();
    void answerLines_data();
    void answerLines();
    void labelGrowsToItsText_data();
    void labelGrowsToItsText();
    void titleFitsItsText_data();
    void titleFitsItsText();
    void helpTabOrder();
    void withoutWindowManager();
    void iconsAndPointer_data();
    void iconsAndPointer();

    void pictureFiles_data();
    void pictureFiles();
    void iconFiles_data();
    void iconFiles();
    void generatorReproducesTheFiles();

private:
    QString m_noDesktop;
};

void TestForms::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        m_noDesktop =
            QStringLiteral("window tests need X11 (xcb), not ") + QGuiApplication::platformName();
    } else {
        // A window manager shows itself by framing a window.
        QWidget probe;
        probe.resize(50, 50);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        if (!QTest::qWaitFor([&] { return !probe.windowHandle()->frameMargins().isNull(); }, 3000))
            m_noDesktop =
                QStringLiteral("window tests need a window manager, and none frames windows");
    }
    // Inside the test desktop that is a fault of the desktop, never a reason to pass.
    if (!m_noDesktop.isEmpty() && testsupport::mustHaveDesktop())
        QFAIL(qPrintable(m_noDesktop));
}

void TestForms::frames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("outer");
    QTest::newRow("title") << "Form1" << QRect(76, 115, 491, 268);
    QTest::newRow("ball") << "Form2" << QRect(172, 96, 290, 326);
    QTest::newRow("answer") << "Form5" << QRect(225, 97, 186, 210);
    QTest::newRow("help") << "Form3" << QRect(166, 131, 326, 243);
}

void TestForms::frames()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, window);
    QFETCH(QRect, outer);
    const auto form = makeWindow(window);
    QVERIFY(showFramed(form.get(), outer.topLeft()));

    // The answer window asks for a close box only; a manager that draws a minimise box on it
    // all the same (openbox, KWin) has it wider by about that box, for its caption.
    int width = outer.width();
    if (window == QLatin1String("Form5")) {
        QTRY_VERIFY(platform::managerOffersMinimise(form->windowHandle()).has_value());
        if (*platform::managerOffersMinimise(form->windowHandle()))
            width += form->windowHandle()->frameMargins().top();
    }
    QTRY_COMPARE(form->frameGeometry().width(), width);
    // Every control lies wholly inside the client area.
    int lowest = 0;
    for (QWidget *control : controlsOf(form.get())) {
        const QRect rect = rectIn(form.get(), control);
        QVERIFY2(form->rect().contains(rect),
                 qPrintable(QStringLiteral("a control at %1, %2 is cut off")
                                .arg(control->x())
                                .arg(control->y())));
        lowest = qMax(lowest, rect.bottom() + 1);
    }
    // A window keeps its outer height unless that would cut a control off, and then grows
    // no further than the lowest control and a margin below it, not running into the edge.
    const int grown = form->frameGeometry().height() - outer.height();
    if (grown != 0) {
        QVERIFY(grown > 0);
        QCOMPARE(form->height(), lowest + 8);
    }
    qInfo("%s grew by %d pixels under this window manager (frame %d, %d, %d, %d)",
          qPrintable(window), grown, form->windowHandle()->frameMargins().left(),
          form->windowHandle()->frameMargins().top(), form->windowHandle()->frameMargins().right(),
          form->windowHandle()->frameMargins().bottom());

    // Shown again after hiding, it comes back to the same place and size.
    const QRect frame = form->frameGeometry();
    form->hide();
    QVERIFY(showFramed(form.get(), outer.topLeft()));
    QTRY_COMPARE(form->frameGeometry(), frame);
}

void TestForms::titleWindowAtStartUp()
{
    REQUIRE_DESKTOP();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(firstWindowFlag)});
    QVERIFY(child.waitForFinished(30000));
    const QString report = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(report + errors));
    QHash<QString, QList<int>> seen;
    for (const QString &line : report.split('\n', Qt::SkipEmptyParts)) {
        QList<int> numbers;
        for (const QString &number : line.section(':', 1).split(' ', Qt::SkipEmptyParts))
            numbers.append(number.toInt());
        seen.insert(line.section(':', 0, 0), numbers);
    }
    const auto rect = [&](const char *name) {
        const QList<int> n = seen.value(QLatin1String(name));
        return n.size() == 4 ? QRect(n[0], n[1], n[2], n[3]) : QRect();
    };

    // Where it settles is the design's rectangle; the frames test says how far it may grow.
    const QRect design(76, 115, 491, 268);
    const QRect settled = rect("outer settled");
    QCOMPARE(settled.topLeft(), design.topLeft());
    QCOMPARE(settled.width(), design.width());
    QVERIFY(settled.height() >= design.height());
    // The X server had it so when the window was first exposed, so the first drawing is the
    // finished one and no refit follows it.
    QCOMPARE(rect("outer when first exposed"), settled);
    QCOMPARE(rect("client when first exposed"), rect("client settled"));
    QCOMPARE(seen.value("resizes after first exposed"), QList<int>{0});
    // Start-up does not wait for the manager's answer at the show.
    const QList<int> early = seen.value("frame asked before shown, answered");
    QCOMPARE(early.size(), 2);
    QCOMPARE(early[1], early[0]);

    // Its icon is read without Qt loading an image format plugin.
    QVERIFY2(seen.value("image format plugins loaded") == QList<int>{0}, qPrintable(errors));
}

void TestForms::otherPlatforms_data()
{
    QTest::addColumn<QString>("platform");
    // Both give the X11 native interface where X11 is to be had, with no X connection behind it.
    QTest::newRow("offscreen") << "offscreen";
    QTest::newRow("minimal") << "minimal";
}

void TestForms::otherPlatforms()
{
    QFETCH(QString, platform);
    // The program's own start-up, in a child that says when its title window is on the screen.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(titleWindowFlag)});
    const bool ended = child.waitForFinished(15000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(ended, qPrintable(QStringLiteral("no title window within 15 s: ") + out + errors));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("ended with %1, status %2: %3%4")
                            .arg(child.exitCode())
                            .arg(child.exitStatus())
                            .arg(out, errors)));
    QCOMPARE(out, QStringLiteral("title window shown on %1\n").arg(platform));
}

void TestForms::fixedLayout_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window : {"Form1", "Form2", "Form5", "Form3"})
        QTest::newRow(window) << window;
}

void TestForms::fixedLayout()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, window);
    const auto form = makeWindow(window);
    QVERIFY(showFramed(form.get(), placeOf(window)));
    const QRect normal = form->frameGeometry();

    // The window manager offers neither resizing nor maximising.
    const auto actions =
        runOn(qEnvironmentVariable("DISPLAY"), QStringLiteral("xprop"),
              {"-id", QString::number(form->winId()), "-notype", "_NET_WM_ALLOWED_ACTIONS"});
    QVERIFY(actions);
    QVERIFY2(actions->contains("_NET_WM_ACTION_CLOSE"), qPrintable(*actions));
    for (const char *action :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        QVERIFY2(!actions->contains(QLatin1String(action)), qPrintable(*actions));

    // Asked all the same, it keeps its place and size, and shows normally again after.
    form->showMaximized();
    QTest::qWait(300);
    QCOMPARE(form->frameGeometry(), normal);
    form->showNormal();
    QTRY_COMPARE(form->frameGeometry(), normal);
}

void TestForms::promptLineSitsBelowTheMenuBar()
{
    REQUIRE_DESKTOP();
    Form2 form;
    QVERIFY(showFramed(&form, QPoint(172, 96)));
    QVERIFY(form.menuBar()->height() > 0);
    QCOMPARE(rectIn(&form, form.Label1), QRect(8, 296 + form.menuBar()->height(), 273, 25));
}

void TestForms::colours_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control"); // empty for the client area
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    const QColor black(0, 0, 0), green(0, 128, 0), navy(0, 0, 128);

    QTest::newRow("title background") << "Form1"
                                      << "" << QPoint(5, 5) << black;
    QTest::newRow("title label") << "Form1"
                                 << "Label1" << QPoint(0, 0) << green;
    QTest::newRow("maker's notice") << "Form1"
                                    << "Label2" << QPoint(0, 0) << green;

    QTest::newRow("ball top left") << "Form2"
                                   << "" << QPoint(2, 2) << navy;
    QTest::newRow("ball top right") << "Form2"
                                    << "" << QPoint(285, 2) << QColor(255, 0, 128);
    QTest::newRow("ball bottom left") << "Form2"
                                      << "" << QPoint(2, 280) << QColor(0, 255, 0);
    QTest::newRow("ball bottom right") << "Form2"
                                       << "" << QPoint(285, 280) << QColor(255, 0, 0);
    QTest::newRow("ball itself") << "Form2"
                                 << "" << QPoint(30, 123) << black;
    QTest::newRow("ball's white oval") << "Form2"
                                       << "" << QPoint(100, 123) << QColor(Qt::white);
    // Below the picture: the picture is not tiled.
    QTest::newRow("below the ball picture") << "Form2"
                                            << "" << QPoint(2, 292) << black;
    QTest::newRow("prompt line") << "Form2"
                                 << "Label1" << QPoint(1, 1) << green;

    QTest::newRow("answer background") << "Form5"
                                       << "" << QPoint(5, 5) << black;
    QTest::newRow("triangle") << "Form5"
                              << "" << QPoint(89, 100) << navy;
    QTest::newRow("triangle's base") << "Form5"
                                     << "" << QPoint(30, 190) << navy;
    QTest::newRow("beside the triangle") << "Form5"
                                         << "" << QPoint(150, 100) << black;
    QTest::newRow("answer label") << "Form5"
                                  << "Label1" << QPoint(1, 1) << navy;

    QTest::newRow("help background") << "Form3"
                                     << "" << QPoint(5, 5) << black;
    QTest::newRow("E-Mail Author") << "Form3"
                                   << "Command1" << QPoint(8, 8) << green;
    QTest::newRow("Help") << "Form3"
                          << "Command2" << QPoint(8, 8) << green;
}

void TestForms::colours()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    const auto form = makeWindow(window);
    QVERIFY(showFramed(form.get(), placeOf(window)));
    // Once the window has stopped changing: a busy manager may frame, and so resize, it late.
    QTRY_COMPARE_WITH_TIMEOUT(settledOnScreen(partOf(form.get(), control)).pixelColor(at), colour,
                              15000);
}

void TestForms::labelTexts_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text"); // empty keeps the initial text
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("textColour"); // invalid: the scheme's window text
    const QColor green(0, 128, 0), white(Qt::white), windowText;

    QTest::newRow("title") << "Form1"
                           << "Label1"
                           << "" << green << windowText;
    QTest::newRow("version line") << "Form1"
                                  << "Label3"
                                  << "" << QColor(Qt::black) << green;
    QTest::newRow("maker's notice") << "Form1"
                                    << "Label2"
                                    << "" << green << windowText;
    QTest::newRow("prompt line") << "Form2"
                                 << "Label1"
                                 << "" << green << windowText;
    QTest::newRow("answer") << "Form5"
                            << "Label1"
                            << "YES" << QColor(0, 0, 128) << white;
    QTest::newRow("help text") << "Form3"
                               << "Label1"
                               << "Help text" << QColor(Qt::black) << white;
}

void TestForms::labelTexts()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, window);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QColor, background);
    QFETCH(QColor, textColour);
    if (!textColour.isValid())
        textColour = QApplication::palette().color(QPalette::WindowText);
    const auto form = makeWindow(window);
    auto *widget = static_cast<Label *>(partOf(form.get(), label));
    if (!text.isEmpty())
        widget->setText(text);
    QVERIFY(showFramed(form.get(), placeOf(window)));

    QTRY_VERIFY_WITH_TIMEOUT(showsColour(settledOnScreen(widget), textColour), 15000);
    const QImage shown = settledOnScreen(widget);
    QCOMPARE(shown.pixelColor(0, 0), background);
    QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), background);
}

void TestForms::emptyHelpTextIsBlack()
{
    REQUIRE_DESKTOP();
    Form3 form;
    QVERIFY(showFramed(&form, placeOf("Form3")));
    // Below the buttons, the empty text area shows nothing but the black of the window.
    QTRY_COMPARE(settledOnScreen(form.Command1).pixelColor(8, 8), QColor(0, 128, 0));
    const QImage shown = settledOnScreen(&form);
    const int top = form.Command4->geometry().bottom() + 1;
    QVERIFY(top < form.Label1->y());
    for (int y = top; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            QCOMPARE(shown.pixelColor(x, y), QColor(Qt::black));
    }
}

void TestForms::answerLines_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("one word") << "YES" << true;
    QTest::newRow("longest answer") << "Outlook not so good" << false;
}

void TestForms::answerLines()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, answer);
    QFETCH(bool, oneLine);
    Form5 form;
    form.Label1->setText(answer);
    QVERIFY(showFramed(&form, placeOf("Form5")));
    const QColor navy(0, 0, 128);
    QTRY_VERIFY_WITH_TIMEOUT(showsColour(settledOnScreen(form.Label1), Qt::white), 15000);

    const QImage shown = settledOnScreen(form.Label1);
    const QList<Line> lines = textLines(shown, navy);
    const QFontMetrics metrics(form.Label1->font());
    const QStringList words = answer.split(' ');
    if (oneLine) {
        QCOMPARE(lines.size(), 1);
    } else {
        QVERIFY2(lines.size() > 1, "the answer is not broken into lines");
        QVERIFY(lines.size() <= words.size());
        QVERIFY(lines.size() * metrics.lineSpacing() <= form.Label1->height());
    }
    QVERIFY(metrics.horizontalAdvance(answer) > form.Label1->width() || oneLine);
    for (const Line &line : lines) {
        // Centred, and not cut at either side.
        const int leftGap = line.left;
        const int rightGap = shown.width() - 1 - line.right;
        QVERIFY2(leftGap > 0 && rightGap > 0, "a line runs into the label's edge");
        QVERIFY2(qAbs(leftGap - rightGap) <= 2,
                 qPrintable(QStringLiteral("line at %1 is off centre: %2 | %3")
                                .arg(line.top)
                                .arg(leftGap)
                                .arg(rightGap)));
    }

    // An assistive tool finds each letter on the line and at the place it is drawn.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(form.Label1);
    QVERIFY(accessible && accessible->textInterface());
    QAccessibleTextInterface *text = accessible->textInterface();
    QCOMPARE(text->text(0, text->characterCount()), answer);
    const QPoint origin = form.Label1->mapToGlobal(QPoint(0, 0));
    int line = 0;
    for (int i = 0; i < answer.size(); ++i) {
        const QRect box = text->characterRect(i);
        QCOMPARE(text->offsetAtPoint(box.center()), i);
        if (answer[i] == QLatin1Char(' '))
            continue;
        const QPoint middle = box.center() - origin;
        while (line < lines.size() && middle.y() > lines[line].bottom + 3)
            ++line;
        QVERIFY2(line < lines.size() && middle.y() >= lines[line].top - 3,
                 qPrintable(QStringLiteral("letter %1 is said to be on no line").arg(i)));
        QVERIFY2(middle.x() >= lines[line].left - 2 && middle.x() <= lines[line].right + 2,
                 qPrintable(QStringLiteral("letter %1 is said to be beside its line").arg(i)));
    }
    QCOMPARE(line, lines.size() - 1);
}

void TestForms::labelGrowsToItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("grows");
    // The help window's room, 265 x 41.
    QTest::newRow("fits") << "Send mail to someone" << 8.25 << false;
    QTest::newRow("more lines than the room holds")
        << "All you have to do is speak and at the same time to let the Zarvolt know you are "
           "speaking you must click the Zarvolt with your mouse."
        << 9.0 << true;
    QTest::newRow("a word wider than the room") << "Zarvoltzarvoltzarvoltzarvolt" << 20.0 << true;
}

void TestForms::labelGrowsToItsText()
{
    QFETCH(QString, text);
    QFETCH(qreal, points);
    QFETCH(bool, grows);
    QWidget window;
    Label label(QString(), &window);
    const QRect room(24, 192, 265, 41);
    label.setGeometry(room);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    label.setFont(font);
    label.setText(text);

    QCOMPARE(label.pos(), room.topLeft());
    QCOMPARE(label.size() != room.size(), grows);
    // The whole text is laid out inside the label, with a row to spare below it.
    const QRect needed = QFontMetrics(font).boundingRect(
        QRect(0, 0, label.width(), 10000), Qt::TextWordWrap | int(label.alignment()), text);
    QVERIFY2(needed.width() <= label.width() && needed.height() < label.height(),
             qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(label.width())
                            .arg(label.height())));
    // A shorter text later gives the room back.
    label.setText(QString());
    QCOMPARE(label.geometry(), room);
}

void TestForms::titleFitsItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("longer") << "Zarvolt hears you";
    QTest::newRow("shorter") << "Z";
}

void TestForms::titleFitsItsText()
{
    REQUIRE_DESKTOP();
    QFETCH(QString, text);
    Form1 form;
    QVERIFY(showFramed(&form, placeOf("Form1")));
    Label *title = form.Label1;
    const QRect before = title->geometry();
    QCOMPARE(before.topLeft(), QPoint(88, 72));

    title->setText(text);
    QCOMPARE(title->pos(), before.topLeft());
    QVERIFY(title->width() != before.width());
    QCOMPARE(title->width() > before.width(), text.size() > QStringLiteral("Zarvolt").size());
    QCOMPARE(title->height(), before.height());

    // The green ends where the text ends, and the whole text shows on one line.
    const QColor green(0, 128, 0), black(Qt::black);
    const int right = title->geometry().right();
    QTRY_COMPARE(settledOnScreen(&form).pixelColor(right, before.top()), green);
    QTRY_COMPARE(settledOnScreen(&form).pixelColor(right + 1, before.top()), black);
    const QList<Line> lines = textLines(settledOnScreen(title), green);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().right >= title->width() - 4);
}

void TestForms::helpTabOrder()
{
    REQUIRE_DESKTOP();
    Form3 form;
    QVERIFY(showFramed(&form, placeOf("Form3")));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The help window's controls keep the default dialog font.
    QCOMPARE(form.Command1->font(), QApplication::font(form.Command1));

    QTRY_COMPARE(QApplication::focusWidget(), form.Command1);
    const QList<QWidget *> order{form.Command2, form.Command4, form.Command1};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestForms::withoutWindowManager()
{
    // The program itself on an X server of its own, with no window manager to frame it.
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            continue;
        const QString why = QStringLiteral("needs %1 on PATH").arg(QLatin1String(tool));
        if (testsupport::mustHaveDesktop())
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    QProcess server;
    server.start(QStringLiteral("Xvfb"),
                 {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QVERIFY(server.waitForReadyRead(15000));
    const QString display = ':' + QString::fromLatin1(server.readLine().trimmed());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    const auto stop = qScopeGuard([&] {
        for (QProcess *process : {&program, &server}) {
            process->kill();
            process->waitForFinished();
        }
    });
    program.start(QStringLiteral(ZARVOLT_PROGRAM));
    QVERIFY(program.waitForStarted());

    // The client area is the whole window: the outer place and size of the table.
    QCOMPARE(windowOn(display, "Zarvolt"), QRect(76, 115, 491, 268));

    // The ball window keeps its width and grows to hold the prompt line below the menu bar.
    QVERIFY(runOn(display, "xdotool",
                  {"search", "--onlyvisible", "--name", "^Zarvolt$", "mousemove", "--window", "%1",
                   "10", "10", "click", "1"}));
    Form2 reference;
    const int menuBar = reference.menuBar()->sizeHint().height();
    QTRY_COMPARE(windowOn(display, "Zarvolt"), QRect(172, 96, 290, menuBar + 296 + 25 + 8));
}

void TestForms::iconsAndPointer_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("icon");
    QTest::newRow("title window") << "Form1"
                                  << "smiley.ico";
    QTest::newRow("ball window") << "Form2"
                                 << "smiley.ico";
    QTest::newRow("answer window") << "Form5"
                                   << "smiley.ico";
    QTest::newRow("help window") << "Form3"
                                 << "question.ico";
}

void TestForms::iconsAndPointer()
{
    QFETCH(QString, window);
    QFETCH(QString, icon);
    const auto form = makeWindow(window);
    // The program reads PNG files; they must show what the design's icon files show.
    for (int size : {32, 16}) {
        const QImage expected = icoImage(assetsDir + '/' + icon, size);
        QCOMPARE(expected.size(), QSize(size, size));
        QCOMPARE(form->windowIcon()
                     .pixmap(QSize(size, size))
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32),
                 expected);
    }

    if (auto *ball = qobject_cast<Form2 *>(form.get())) {
        QCOMPARE(ball->ball->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                 icoImage(assetsDir + "/tongue.ico", 32));
        QCOMPARE(ball->Label1->cursor().shape(), Qt::BitmapCursor);
    }
}

void TestForms::pictureFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("ball") << ":/ball.bmp" << QSize(288, 288);
    QTest::newRow("answer") << ":/answer.bmp" << QSize(640, 480);
}

void TestForms::pictureFiles()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QByteArray bmp = readAll(path);
    QVERIFY(bmp.size() > 54);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(int(le32(bmp, 18)), size.width());
    QCOMPARE(int(le32(bmp, 22)), size.height());
    QCOMPARE(le16(bmp, 28), quint16(8)); // bits per pixel: 256 colours
    QCOMPARE(le32(bmp, 30), 0u);         // not compressed
    QCOMPARE(QImage(path).size(), size);
}

void TestForms::iconFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("smiley") << assetsDir + "/smiley.ico";
    QTest::newRow("question mark") << assetsDir + "/question.ico";
    QTest::newRow("tongue smiley") << assetsDir + "/tongue.ico";
    QTest::newRow("smiley, PNG 16") << ":/smiley-16.png";
    QTest::newRow("smiley, PNG 32") << ":/smiley-32.png";
    QTest::newRow("smiley, PNG 256") << assetsDir + "/smiley-256.png";
    QTest::newRow("question mark, PNG 16") << ":/question-16.png";
    QTest::newRow("question mark, PNG 32") << ":/question-32.png";
    QTest::newRow("tongue smiley, PNG 32") << ":/tongue-32.png";
}

void TestForms::iconFiles()
{
    QFETCH(QString, path);
    QList<int> sizes;
    if (path.endsWith(".ico")) {
        const QByteArray ico = readAll(path);
        QVERIFY(ico.size() > 6 + 2 * 16);
        QCOMPARE(le16(ico, 2), quint16(1)); // an icon, not a cursor
        QCOMPARE(le16(ico, 4), quint16(2));
        for (int entry = 0; entry < 2; ++entry) {
            const int at = 6 + 16 * entry;
            QCOMPARE(quint8(ico[at]), quint8(ico[at + 1]));
            QCOMPARE(quint8(ico[at + 2]), quint8(16)); // colours
            QCOMPARE(le16(ico, at + 6), quint16(4));   // bits per pixel
            sizes.append(quint8(ico[at]));
        }
        QCOMPARE(sizes, QList<int>({32, 16}));
    } else {
        sizes.append(path.section('-', -1).section('.', 0, 0).toInt());
    }

    // Each image: a see-through surround, an opaque face.
    QImageReader reader(path);
    for (int index = 0; index < sizes.size(); ++index) {
        const int size = sizes[index];
        QImage image;
        QVERIFY(reader.jumpToImage(index) || index == 0);
        QVERIFY(reader.read(&image));
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);
        QCOMPARE(image.pixelColor(size / 2, size / 2).alpha(), 255);
    }
}

void TestForms::generatorReproducesTheFiles()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is needed to run the picture generator");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess generator;
    generator.start(python, {assetsDir + "/make_assets.py", out.path()});
    QVERIFY(generator.waitForFinished(60000));
    QVERIFY2(generator.exitStatus() == QProcess::NormalExit && generator.exitCode() == 0,
             generator.readAllStandardError().constData());

    const QStringList filters{"*.bmp", "*.ico", "*.png"};
    const QStringList made = QDir(out.path()).entryList(filters, QDir::Files, QDir::Name);
    QCOMPARE(made, QDir(assetsDir).entryList(filters, QDir::Files, QDir::Name));
    QVERIFY(made.size() >= 8);
    for (const QString &name : made)
        QVERIFY2(readAll(out.filePath(name)) == readAll(assetsDir + '/' + name),
                 qPrintable(name + " differs from a fresh run of the generator"));
}

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], firstWindowFlag) == 0)
        return firstWindowChildMain(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], titleWindowFlag) == 0)
        return titleWindowChildMain(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestForms test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_forms.moc"
