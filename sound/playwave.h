#pragma once

class QString;

// Plays a WAV file in the background and returns at once; a file that can't be played is silence.
void PlayWave(const QString &path);
