/*
 * Starts the program, finds its windows through the Desktop by process id, and times each click on
 * the ball until a known answer picture stands on the screen. learnAnswers has to run first, since
 * ask recognises an answer only by comparing pixels with the pictures it returns. Both click
 * beside the answer window and then note its frame in m_answerFrame, which the next ballPoint
 * steers around. Start-up and learning throw when a wait for a window runs out, while a late
 * answer in ask only leaves its result marked as timed out.
 */
#include "session.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "support/clock.h"

namespace probe {

using testsupport::nowMs;

namespace {

// A quick click by a person: the button goes up a little after it went down. The time in
// between is not part of any figure, since nothing happens before the button comes up.
constexpr double pressMs = 30;

} // namespace

int AnswerPictures::match(const std::vector<std::uint32_t> &pixels) const
{
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i] == pixels)
            return static_cast<int>(i);
    }
    return -1;
}

Session::Session(Desktop &desktop, const Launch &launch, bool titleWindow) : m_desktop(desktop)
{
    m_child = std::make_unique<Child>(launch.argv, launch.env, launch.logFile);
    const long pid = m_child->pid();
    const TrackedWindow *first = nullptr;
    // Being mapped is not enough: until the first paint there is no picture to work with. The
    // lambda leaves the window in first for the lines below.
    if (!m_desktop.waitFor(
            [&] {
                first = m_desktop.mappedWindow(pid);
                return first && first->firstPaintAt > 0;
            },
            15000))
        throw std::runtime_error(launch.argv[0] + " showed no window (see " + launch.logFile + ")");
    m_ball = first->id;
    if (!titleWindow)
        return;
    m_desktop.idle(200);
    const Rect title = m_desktop.clientRect(m_ball);
    // The title window may still be mapped after the click, so the wait below holds out for a
    // window with another id.
    const Window titleId = m_ball;
    click(title.x + 10, title.y + 10);
    const TrackedWindow *ball = nullptr;
    if (!m_desktop.waitFor(
            [&] {
                ball = m_desktop.mappedWindow(pid);
                return ball && ball->id != titleId && ball->firstPaintAt > 0;
            },
            5000))
        throw std::runtime_error("a click on the title window opened no window");
    m_ball = ball->id;
}

void Session::click(int x, int y)
{
    m_desktop.movePointer(x, y);
    m_desktop.press();
    m_desktop.idle(pressMs);
    m_desktop.release();
}

std::pair<int, int> Session::ballPoint() const
{
    // Halfway down, clear of the menu bar and the prompt line, and beside the answer window,
    // which may lie over the ball.
    const Rect ball = m_desktop.clientRect(m_ball);
    const int y = ball.y + ball.h / 2;
    // With the 4 pixel margin, a frame at x 80 and 61 wide blocks 76 to 145. In a ball window at x
    // 100 the tries run 112, 116 and so on, and 148 is the first clear one if the frame also spans
    // y.
    const Rect avoid{m_answerFrame.x - 4, m_answerFrame.y - 4, m_answerFrame.w + 8,
                     m_answerFrame.h + 8};
    for (int x = ball.x + 12; x < ball.x + ball.w - 12; x += 4) {
        if (!avoid.contains(x, y))
            return {x, y};
    }
    throw std::runtime_error("the answer window covers the whole ball window");
}

// True means the window is known, not that it shows: the remembered id counts even while the
// window is unmapped, so hideAnswer and ask check mapped themselves.
bool Session::findAnswerWindow()
{
    if (m_answer && m_desktop.window(m_answer))
        return true;
    if (const TrackedWindow *window = m_desktop.mappedWindow(m_child->pid(), answerTitle)) {
        m_answer = window->id;
        return true;
    }
    return false;
}

std::uint64_t Session::damageCount() const
{
    std::uint64_t count = 0;
    for (Window id : {m_ball, m_answer}) {
        if (const TrackedWindow *window = m_desktop.window(id))
            count += window->damageCount;
    }
    return count;
}

// Each new damage restarts the quiet time: with quietMs 150 and paints at 40 and 100 ms, the wait
// ends at about 250 ms.
bool Session::waitSettled(double quietMs, double timeoutMs)
{
    std::uint64_t seen = damageCount();
    double since = nowMs();
    return m_desktop.waitFor(
        [&] {
            const std::uint64_t now = damageCount();
            if (now != seen) {
                seen = now;
                since = nowMs();
            }
            return nowMs() - since >= quietMs;
        },
        timeoutMs);
}

void Session::hideAnswer()
{
    if (!findAnswerWindow() || !m_desktop.window(m_answer)->mapped)
        return;
    // The answer window's corner: clear of its label, which takes its own clicks.
    const Rect answer = m_desktop.clientRect(m_answer);
    click(answer.x + 4, answer.y + 4);
    if (!m_desktop.waitFor([&] { return !m_desktop.window(m_answer)->mapped; }, 3000))
        throw std::runtime_error("a click on the answer window did not hide it");
    m_desktop.idle(20);
}

AnswerPictures Session::learnAnswers(int maxAsks)
{
    std::vector<std::vector<std::uint32_t>> seen;
    Rect area;
    for (int i = 0; i < maxAsks && seen.size() < 8; ++i) {
        const auto [x, y] = ballPoint();
        click(x, y);
        ++m_asks;
        if (!m_desktop.waitFor([&] { return findAnswerWindow(); }, 5000))
            throw std::runtime_error("an ask showed no answer window");
        waitSettled(150, 3000);
        const Rect client = m_desktop.clientRect(m_answer);
        m_answerFrame = m_desktop.frameRect(m_answer);
        // The first picture's size holds for all later captures, so that pixel y * area.w + x is
        // the same place in each.
        if (seen.empty())
            area = {0, 0, client.w, client.h};
        std::vector<std::uint32_t> picture =
            m_desktop.capture({client.x, client.y, area.w, area.h});
        if (std::find(seen.begin(), seen.end(), picture) == seen.end())
            seen.push_back(std::move(picture));
    }
    // The pictures in seen are all different and equally large, so two of them guarantee at least
    // one differing pixel and a box that is not empty.
    if (seen.size() < 2)
        throw std::runtime_error("the answer window looked the same after every ask");

    // The answers' area: the box around every pixel that is not the same in all pictures.
    int left = area.w, top = area.h, right = -1, bottom = -1;
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            const std::uint32_t first = seen[0][y * area.w + x];
            const bool same = std::all_of(seen.begin(), seen.end(), [&](const auto &picture) {
                return picture[y * area.w + x] == first;
            });
            if (!same) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    AnswerPictures answers;
    // Two pixels of margin, kept inside the window. right and bottom are inclusive, hence the + 3:
    // left 10 and right 20 give x 8 and w 23 - 8 = 15, which is columns 8 to 22.
    answers.text.x = std::max(0, left - 2);
    answers.text.y = std::max(0, top - 2);
    answers.text.w = std::min(area.w, right + 3) - answers.text.x;
    answers.text.h = std::min(area.h, bottom + 3) - answers.text.y;
    for (const auto &picture : seen) {
        std::vector<std::uint32_t> crop;
        for (int y = answers.text.y; y < answers.text.y + answers.text.h; ++y) {
            const auto row = picture.begin() + y * area.w;
            crop.insert(crop.end(), row + answers.text.x, row + answers.text.x + answers.text.w);
        }
        answers.pictures.push_back(std::move(crop));
    }
    return answers;
}

AskResult Session::ask(AnswerWindow mode, const AnswerPictures &answers)
{
    if (mode == AnswerWindow::Hidden)
        hideAnswer();
    const auto captureText = [&] {
        const Rect client = m_desktop.clientRect(m_answer);
        return m_desktop.capture(
            {client.x + answers.text.x, client.y + answers.text.y, answers.text.w, answers.text.h});
    };

    const auto [x, y] = ballPoint();
    // Not click(): the old answer has to be read while the button is down, and the clock just
    // before the release.
    m_desktop.movePointer(x, y);
    m_desktop.press();
    m_desktop.idle(pressMs);
    int before = -1;
    if (findAnswerWindow() && m_desktop.window(m_answer)->mapped)
        before = answers.match(captureText());
    AskResult result;
    result.clickedAt = nowMs();
    m_desktop.release();
    ++m_asks;

    // Either the screen shows something else first (the answer window hidden or covered by
    // the ball window that the press raised) and then an answer, or it goes straight from one
    // answer to another. When it shows the same answer throughout, the draw repeated it.
    bool changed = before < 0;
    std::uint64_t seenDamage = std::numeric_limits<std::uint64_t>::max();
    double lastLook = 0;
    double visibleAt = -1;
    const auto visible = [&] {
        if (!findAnswerWindow())
            return false;
        if (!m_desktop.window(m_answer)->mapped) {
            changed = true;
            return false;
        }
        const double now = nowMs();
        const std::uint64_t damage = damageCount();
        // Without new damage the screen is captured again only once 5 ms have passed since the
        // last look.
        if (damage == seenDamage && now - lastLook < 5)
            return false;
        seenDamage = damage;
        lastLook = now;
        const int shown = answers.match(captureText());
        if (shown < 0) {
            changed = true;
            return false;
        }
        if (!changed && shown == before)
            return false;
        // The time from before the capture, so that reading and comparing the pixels is not
        // counted.
        visibleAt = now;
        return true;
    };
    // If the old answer stands unchanged for 300 ms, the draw counts as a repeat. With no known
    // answer showing at the press, changed starts true and a repeat cannot be reported; then, as
    // after any change, the second wait brings the limit to 3000 ms.
    bool done = m_desktop.waitFor(visible, 300, 1);
    if (!done && !changed) {
        // A repeat leaves ms at timedOut, so repeat has to be looked at before ms is counted.
        result.repeat = true;
        return result;
    }
    if (!done)
        done = m_desktop.waitFor(visible, 2700, 1);
    if (done) {
        result.ms = visibleAt - result.clickedAt;
        m_answerFrame = m_desktop.frameRect(m_answer);
    }
    return result;
}

} // namespace probe
