#include "sound.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QString>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "soundmodule.h"
#include "winpath.h"

namespace platform {

namespace {

struct SoundModule
{
    ZarvoltSoundPlay play = nullptr;
    ZarvoltSoundShutdown shutdown = nullptr;
};

QMutex moduleMutex;
SoundModule soundModule;    // guarded by moduleMutex
bool moduleMissing = false; // guarded by moduleMutex
bool postRoutineAdded = false;
QPointer<QCoreApplication> quitWatched;

void shutDown()
{
    QMutexLocker locker(&moduleMutex);
    if (soundModule.shutdown)
        soundModule.shutdown();
}

// The module sits where the build and the install put it, relative to the program, so that no
// library search path, nor anything else from outside, decides which code is loaded.
QByteArray modulePath()
{
    return QFile::encodeName(QCoreApplication::applicationDirPath()) + '/' +
           ZARVOLT_SOUND_MODULE_FROM_BINDIR;
}

// Loads the sound module at the first sound, so that start-up pays nothing for the sound
// libraries. A program without its module plays nothing. Called with moduleMutex held.
bool loadSoundModule()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (moduleMissing || !app)
        return false;
    // Never closed: the module's thread and its server connection outlive any one caller.
    void *handle = dlopen(modulePath().constData(), RTLD_NOW | RTLD_LOCAL);
    auto play =
        handle ? reinterpret_cast<ZarvoltSoundPlay>(dlsym(handle, SoundPlaySymbol)) : nullptr;
    auto shutdown = handle
                        ? reinterpret_cast<ZarvoltSoundShutdown>(dlsym(handle, SoundShutdownSymbol))
                        : nullptr;
    if (!play || !shutdown) {
        moduleMissing = true;
        return false;
    }
    soundModule = {play, shutdown};

    // exec() returning is the usual end; the post routine covers an application that ends
    // without it.
    if (quitWatched != app) {
        quitWatched = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &shutDown);
    }
    if (!postRoutineAdded) {
        postRoutineAdded = true;
        qAddPostRoutine([] {
            postRoutineAdded = false;
            shutDown();
        });
    }
    return true;
}

// The sound file opened for the player, or -1 when there is none to read at the path.
// O_NONBLOCK keeps a FIFO at the path from stalling the caller until a writer comes along.
int openSoundFile(const QByteArray &name)
{
    if (name.isEmpty())
        return -1;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status = {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool sndPlaySoundA(const char *path, unsigned flags)
{
    const QByteArray file =
        path ? QFile::encodeName(hostPath(QString::fromLocal8Bit(path))) : QByteArray();
    // Opened here, so that what the player reads is the file found now. Reading it, even its
    // header, is the player's work, off the caller's thread.
    const int fd = openSoundFile(file);
    ZarvoltSoundPlay play = nullptr;
    {
        QMutexLocker locker(&moduleMutex);
        // Silence needs no sound system, unless a sound already plays and must be cut off.
        if (!soundModule.play && (fd < 0 || !loadSoundModule())) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        play = soundModule.play;
    }
    // Outside the lock: a caller waiting for its sound must not hold up the others. There is
    // no system sound to play in place of a missing file, so without SND_NODEFAULT too a
    // missing file is silence.
    return play(fd, !(flags & SND_ASYNC));
}

} // namespace platform
