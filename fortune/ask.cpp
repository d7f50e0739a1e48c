/*
 * Runs one ask from click to sound, with the clock, generator and player passed in so that each
 * can be replaced. With the default parts the time of the click alone picks the row, since the
 * generator is reseeded before its single draw.
 */
#include "ask.h"

#include <QAction>

#include "forms/form5.h"
#include "forms/label.h"
#include "fortune/answertable.h"
#include "sound/playwave.h"

namespace fortune {

Ask::Ask()
    : Ask(secondsSinceMidnight, std::make_unique<SplitMixGenerator>(),
          [](const QString &path) { PlayWave(path); })
{
}

Ask::Ask(Clock clock, std::unique_ptr<Generator> generator, WavePlayer playWave)
    : m_clock(std::move(clock)), m_generator(std::move(generator)), m_playWave(std::move(playWave))
{
}

void Ask::operator()(const AnswerWindow &showAnswerWindow, const QAction &sound)
{
    Form5 *answerWindow = showAnswerWindow();
    m_generator->reseed(m_clock());
    const float n = drawFromUnit(m_generator->next());
    for (const Answer &row : AnswerTable) {
        // Exact float comparison works here: both sides are small whole numbers, which a float
        // holds exactly.
        if (row.draw == n) {
            answerWindow->Label1->setText(QString::fromLatin1(row.text));
            if (sound.isChecked())
                m_playWave(QString::fromLatin1(row.soundFile));
        }
    }
}

} // namespace fortune
