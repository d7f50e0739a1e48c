#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child.h"
#include "desktop.h"
#include "stats.h"

namespace probe {

// How a program is started: its command line, environment and log file.
struct Launch
{
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    std::string logFile;
};

// What the answer window looks like with each answer: the area of the window where the
// answers differ and its pixels for every answer seen. "The answer is visible" means this
// area of the screen shows one of these pictures exactly.
struct AnswerPictures
{
    Rect text; // relative to the answer window's client area
    std::vector<std::vector<std::uint32_t>> pictures;

    int match(const std::vector<std::uint32_t> &pixels) const;
};

struct AskResult
{
    double clickedAt = 0;          // when the button went up, which is when a click counts
    double ms = Samples::timedOut; // from then to the answer on the screen
    bool repeat = false;           // the answer shown was drawn again: nothing to see change
};

// One run of a program, driven like a user: started, the title window clicked if it has one,
// then asked through real clicks on the ball window.
class Session
{
public:
    enum class AnswerWindow { Hidden, Shown };

    static inline const std::string answerTitle = "The Answer Is";

    Session(Desktop &desktop, const Launch &launch, bool titleWindow);

    Child &child() { return *m_child; }
    int asks() const { return m_asks; }

    // Asks until every answer has been seen once (or maxAsks), waiting for the window to
    // settle after each, and returns what each answer looks like.
    AnswerPictures learnAnswers(int maxAsks);
    // One ask through a click on the ball, with the answer window hidden first or left shown.
    AskResult ask(AnswerWindow mode, const AnswerPictures &answers);

private:
    void click(int x, int y);
    std::pair<int, int> ballPoint() const;
    void hideAnswer();
    bool findAnswerWindow();
    std::uint64_t damageCount() const;
    bool waitSettled(double quietMs, double timeoutMs);

    Desktop &m_desktop;
    std::unique_ptr<Child> m_child;
    Window m_ball = 0;
    Window m_answer = 0;
    Rect m_answerFrame; // where the answer window was last seen, to click the ball beside it
    int m_asks = 0;
};

} // namespace probe
