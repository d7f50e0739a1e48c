#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "fortune/generator.h"

class Form5;
class QAction;

namespace fortune {

// The ask: a click on the ball shows the answer window, draws one row of the answer table,
// writes its answer and, while the Sound item is checked, plays its sound.
class Ask
{
public:
    using Clock = std::function<double()>;
    using WavePlayer = std::function<void(const QString &path)>;
    using AnswerWindow = std::function<Form5 *()>;

    Ask(); // the time of day, a SplitMix64 generator and PlayWave
    Ask(Clock clock, std::unique_ptr<Generator> generator, WavePlayer playWave);

    void operator()(const AnswerWindow &showAnswerWindow, const QAction &sound);

private:
    Clock m_clock;
    std::unique_ptr<Generator> m_generator;
    WavePlayer m_playWave;
};

} // namespace fortune
