/*
 * Builds a folder tree with eight WAV files in it, writing headers and samples byte by byte;
 * waveFile alone decides the paths.
 */
#include "wavefiles.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace probe {

namespace {

// Lowest byte first, as WAV wants it, whatever the machine's own order: 44100 goes out as 44 AC 00
// 00.
void put32(std::ofstream &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>(value >> (8 * i)));
}

void put16(std::ofstream &out, std::uint16_t value)
{
    out.put(static_cast<char>(value));
    out.put(static_cast<char>(value >> 8));
}

void writeTone(const std::string &path, double hz, double ms)
{
    constexpr std::uint32_t rate = 44100;
    const auto frames = static_cast<std::uint32_t>(rate * ms / 1000);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The size of all that follows this field: 36 bytes of header plus two per frame. At 100 ms
    // that is 4410 frames and 36 + 8820 = 8856.
    put32(out, 36 + frames * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // A cosine starts at its peak: the first sample is already loud.
        const double value = 0.7 * std::cos(2 * std::numbers::pi * hz * i / rate);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)));
    }
    // A stream keeps its failed state, so this one test also covers a failed open.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

std::string makeWinePrefix(const std::string &parent, double toneMs)
{
    const std::string prefix = parent + "/wineprefix";
    std::filesystem::create_directories(prefix + "/drive_c/windows");
    // From 400 Hz for 1.wav up to 1100 Hz for 8.wav.
    for (int n = 1; n <= 8; ++n)
        writeTone(waveFile(prefix, n), 300.0 + 100.0 * n, toneMs);
    return prefix;
}

std::string waveFile(const std::string &prefix, int n)
{
    return prefix + "/drive_c/windows/" + std::to_string(n) + ".wav";
}

} // namespace probe
