#include "winpath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {

namespace {

bool isDriveLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString winePrefix()
{
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    // Made absolute so that no result can ever be read as a command-line option.
    return QDir::cleanPath(QDir::current().absoluteFilePath(prefix));
}

QString driveRoot(QChar letter)
{
    const QString prefix = winePrefix();
    if (letter.toLower() == u'c')
        return prefix + QStringLiteral("/drive_c");
    return prefix + QStringLiteral("/dosdevices/") + letter.toLower() + u':';
}

// The components below the drive root, with "." and ".." already applied.
QStringList lexicalComponents(QString path)
{
    QStringList components;
    for (const QString &part : path.replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("..")) {
            if (!components.isEmpty())
                components.removeLast();
        } else if (part != QStringLiteral(".")) {
            components.append(part);
        }
    }
    return components;
}

// The entry of directory that a Windows name stands for: the exact spelling if present, else
// the first entry equal to it but for case.
QString matchEntry(const QString &directory, const QString &name)
{
    const QString exact = directory + u'/' + name;
    const QFileInfo exactInfo(exact);
    if (exactInfo.exists() || exactInfo.isSymLink())
        return name;
    const QStringList entries = QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

QString hostPath(const QString &windowsPath)
{
    QString rest = windowsPath;
    QChar drive = u'c';
    if (rest.size() >= 2 && isDriveLetter(rest[0]) && rest[1] == u':') {
        drive = rest[0];
        rest.remove(0, 2);
    }

    QString path = driveRoot(drive);
    bool matching = true;
    for (const QString &component : lexicalComponents(rest)) {
        // Once a component is missing nothing below it can exist, so the rest is kept as spelled.
        const QString entry = matching ? matchEntry(path, component) : QString();
        matching = !entry.isEmpty();
        path += u'/' + (matching ? entry : component);
    }
    return path;
}

} // namespace platform
