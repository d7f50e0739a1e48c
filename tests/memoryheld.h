#pragma once

#include <QFile>
#include <QList>
#include <QtGlobal>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// What the process holds, in bytes: the measure of whether it keeps something for every sound
// or every ask. AddressSanitizer keeps freed memory in quarantine, 256 MB of it by default, so
// there resident memory grows whether or not anything is kept, and the heap in use is read
// instead.
inline qint64 memoryHeldBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
#endif
}

// What memoryHeldBytes() reads, for messages.
inline const char *memoryHeldName()
{
#if defined(__SANITIZE_ADDRESS__)
    return "heap in use";
#else
    return "resident memory";
#endif
}
