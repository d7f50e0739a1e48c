#pragma once

#include <string>

namespace probe {

// Makes a Wine prefix whose Windows folder holds 1.wav to 8.wav: short tones, a different
// pitch each, at full loudness from their very first sample so that the onset is exact.
// Returns the prefix's folder.
std::string makeWinePrefix(const std::string &parent, double toneMs);

// The path of the prefix's N.wav, as paplay gets it.
std::string waveFile(const std::string &prefix, int n);

} // namespace probe
