#include "sound.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QString>
#include <QThread>

#include "soundplayer_linux.h"
#include "winpath.h"

namespace platform {

namespace {

// Long enough for a healthy server to let go of a stream, short enough not to stall the exit.
constexpr int ShutdownWaitMs = 3000;

struct SoundSystem
{
    QThread *thread = nullptr;
    SoundPlayer *player = nullptr;
};

QMutex systemMutex;
SoundSystem *soundSystem = nullptr;
bool postRoutineAdded = false;
QPointer<QCoreApplication> quitWatched;

void shutDown()
{
    SoundSystem *system = nullptr;
    {
        QMutexLocker locker(&systemMutex);
        system = std::exchange(soundSystem, nullptr);
    }
    if (!system)
        return;
    system->player->finish();
    // A worker stuck on a server that stopped answering is left to the end of the process: that
    // is better than hanging the exit, and deleting a running QThread would abort it.
    if (system->thread->wait(QDeadlineTimer(ShutdownWaitMs)))
        delete system->thread;
    delete system;
}

void shutDownAtExit()
{
    {
        QMutexLocker locker(&systemMutex);
        postRoutineAdded = false;
    }
    shutDown();
}

// Brings the sound system up at the first sound, so that start-up pays nothing for it.
// Called with systemMutex held.
SoundPlayer *startSoundSystem()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("ZarvoltSound"));
    auto *player = new SoundPlayer;
    player->moveToThread(thread);
    thread->start();
    soundSystem = new SoundSystem{thread, player};

    // exec() returning is the usual end; the post routine covers an application that ends
    // without it.
    if (quitWatched != app) {
        quitWatched = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &shutDown);
    }
    if (!postRoutineAdded) {
        postRoutineAdded = true;
        qAddPostRoutine(&shutDownAtExit);
    }
    return player;
}

} // namespace

bool sndPlaySoundA(const char *path, unsigned)
{
    // The file is opened here, not on the player's thread, to know whether a sound was started.
    std::unique_ptr<WavFile> file =
        path ? WavFile::open(hostPath(QString::fromLocal8Bit(path))) : nullptr;
    const bool playable = file != nullptr;

    QMutexLocker locker(&systemMutex);
    SoundPlayer *player = soundSystem ? soundSystem->player : nullptr;
    // Silence needs no sound system, unless a sound already plays and must be cut off.
    if (!player && playable)
        player = startSoundSystem();
    if (!player)
        return false;
    player->request(std::move(file));
    return playable;
}

} // namespace platform
