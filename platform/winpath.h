#pragma once

#include <QString>

namespace platform {

// Maps a Windows path such as "c:\windows\1.wav" to the file that stands for it on this host.
// On Linux that is under the Wine prefix ($WINEPREFIX, else $HOME/.wine), where drive C: is
// the folder drive_c; every component is matched case-insensitively, as Windows does. A path
// that names nothing still maps to a path (to nothing), never to an empty string.
// "." and ".." are resolved lexically and stop at the drive's root. A path without a drive
// letter, or an empty one, is taken from the root of drive C:, so the result is always an
// absolute path inside the prefix.
QString hostPath(const QString &windowsPath);

// Whether text is an absolute Windows path with a drive letter ("X:\..." or "X:/...").
bool isAbsoluteWindowsPath(const QString &text);

} // namespace platform
