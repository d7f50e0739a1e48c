// Drives the program on a real desktop as a user would and prints its figures beside those of
// plain baselines measured in the same run. It reports numbers and never judges them by its
// exit code: it fails only when it cannot measure.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sndfile.h>

#include "child.h"
#include "desktop.h"
#include "session.h"
#include "stats.h"
#include "support/clock.h"
#include "support/commands.h"
#include "support/processes.h"
#include "support/sinkrecorder.h"
#include "support/tones.h"

using namespace probe;
using testsupport::nowMs;
using testsupport::SinkRecorder;

namespace {

// A quarter of full scale: far above the null sink's silence (exact zeros) and far below the
// test tones.
constexpr double Loud = 0.25;

// The path of the prefix's N.wav, as paplay gets it.
std::string waveFile(const std::string &prefix, int n)
{
    return prefix + "/drive_c/windows/" + std::to_string(n) + ".wav";
}

// A Wine prefix whose Windows folder holds 1.wav to 8.wav: short tones, a different pitch
// each, at full loudness from their very first sample so that the onset is exact.
std::string makeWinePrefix(const std::string &parent, double toneMs)
{
    const std::string prefix = parent + "/wineprefix";
    std::filesystem::create_directories(prefix + "/drive_c/windows");
    for (int n = 1; n <= 8; ++n) {
        // The first value runs from 400 for 1.wav to 1100 for 8.wav, and the length is converted
        // to seconds: 150 ms becomes 0.15.
        const testsupport::Tone tone{300.0 + 100.0 * n, toneMs / 1000, 0.7, false};
        if (!testsupport::writeTone(waveFile(prefix, n), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1,
                                    tone))
            throw std::runtime_error("cannot write " + waveFile(prefix, n));
    }
    return prefix;
}

bool isSoundClient(long pid)
{
    return testsupport::soundServerObjectsOf(pid, "clients") > 0;
}

long statusKb(const Child &child, const char *field)
{
    return testsupport::statusField(child.pid(), field);
}

// What the command line sets: the programs to measure, the folders to work in and the number of
// runs. An optional program whose path stays empty is not measured and gets no row in the table.
struct Options
{
    std::string app, bareWindow, bareText, bareTitle, bareAsk, handlerBench, work, sink;
    // Python programs of the same window, the peers a user might pick instead of us.
    std::string pyqt6, tk, notice;
    // A Wine prefix: the programs are Windows ones, started through wine in it.
    std::string wine;
    // Under Wine, the title window as a plain Win32 program: the floor of any Windows program;
    // and plain Qt's made as a dialog, as ours is there, which Qt makes without a graphics-card
    // probe.
    std::string win32Title, bareTitleDialog;
    // Start-up alone: the figures that need no sound server, on a desktop with or without a
    // window manager.
    bool startupOnly = false;
    int startupRuns = 25;
    int hiddenAsks = 150;
    // A limit for the session's own ask count, so the asks spent on learning the answers and those
    // with the window hidden use up part of it.
    int totalAsks = 1000;
    int bareHiddenAsks = 100;
    int bareShownAsks = 300;
    int soundRounds = 25;
    int coldRuns = 5;
};

// One line of the printed table, already formatted as text. An empty met belongs to a figure that
// has no goal.
struct Row
{
    std::string figure, ours, baseline, ratio, goal;
    std::optional<bool> met;
};

void progress(const std::string &text)
{
    // Set on the first call, so the seconds count from the first progress message and not from the
    // start of the process.
    static const double start = nowMs();
    std::cerr << "bench: [" << static_cast<int>((nowMs() - start) / 1000) << " s] " << text
              << std::endl;
}

std::string fixed(double value, int decimals = 1)
{
    return formatMs(value, decimals);
}

std::string times(double ours, double base)
{
    // A baseline of zero or a value that is infinite or NaN yields "n/a" and not a meaningless
    // ratio.
    if (!std::isfinite(ours) || !std::isfinite(base) || base <= 0)
        return "n/a";
    return fixed(ours / base, 2) + "×";
}

std::string megabytes(long kb)
{
    // Takes kilobytes: 20480 becomes 20.0. A negative value means that nothing could be read,
    // which is what medianOf() returns for an empty list, so a caller showing a decrease has to
    // pass it as a positive number.
    return kb < 0 ? "n/a" : fixed(kb / 1024.0, 1);
}

// Samples as "median" with the spread that matters for reading it.
std::string spread(const Samples &s)
{
    std::string text = fixed(s.median()) + " (p10 " + fixed(s.percentile(10)) + ", p90 " +
                       fixed(s.percentile(90)) + ")";
    if (s.timeouts())
        text += ", " + std::to_string(s.timeouts()) + " timed out";
    return text;
}

// What the started programs have in common: the Wine prefix, the log folder, and whether they are
// Windows programs that have to go through wine.
struct Environment
{
    std::string wineprefix;
    std::string logs;
    bool windows = false;

    // Only puts the command, environment and log file together; the process starts when the result
    // is used. The name becomes the log file's name, and since Child appends to that file,
    // repeated runs of one program share a log.
    Launch launch(const std::string &program, const std::string &name) const
    {
        // The programs get the real X server, never a leftover offscreen setting.
        Launch launch{{program},
                      {{"WINEPREFIX", wineprefix}, {"QT_QPA_PLATFORM", ""}},
                      logs + "/" + name + ".log"};
        if (windows) {
            // wine execs the loader, so the process started is the program's, whose pid Wine
            // puts on its windows.
            launch.argv.insert(launch.argv.begin(), "wine");
            // Silences Wine's debug messages.
            launch.env["WINEDEBUG"] = "-all";
        }
        return launch;
    }
};

// What the recorded runs of one program add up to. Each run adds one entry to ms, so its size is
// also the number of runs, and a size of zero marks a program that was not measured. threads keeps
// the last run's value only.
struct StartupFigures
{
    Samples ms;
    Samples firstDrawingMs; // the first drawing, finished or not
    Samples mappedMs;
    std::vector<long> hwmKb;
    int soundClients = 0;
    long threads = -1;
    int unsettled = 0;        // runs whose window still changed after the wait
    std::size_t drawings = 0; // drawings into the window until it settled, over all runs
};

long medianOf(std::vector<long> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // For an even count this is the lower of the two middle values: 10, 20, 30, 40 gives index (4
    // - 1) / 2 = 1, which is 20.
    return values[(values.size() - 1) / 2];
}

// From fork() to the moment the program's first window shows its finished picture: the
// first drawing into it after it was mapped after which the screen already looks as it does
// once the program has settled. Then, once it has had time to finish starting, its peak
// memory.
void measureStartup(Desktop &desktop, const Launch &launch, StartupFigures *figures, bool record)
{
    // Stopped by its destructor on every way out, return or throw. That is what keeps the programs
    // taking turns, on which the search for a window without a pid below depends.
    Child child(launch.argv, launch.env, launch.logFile);
    const TrackedWindow *window = nullptr;
    std::uint64_t seen = 0;
    // The time of a drawing with the window's pixels as captured after it, in the order seen.
    std::vector<std::pair<double, std::vector<std::uint32_t>>> looks;
    // Looks at the window after each new drawing; true once it has been drawn at all.
    const auto look = [&] {
        if (!window)
            window = desktop.mappedWindow(child.pid());
        // The programs take turns, so a window that names no process is the one started.
        if (!window)
            window = desktop.unclaimedWindow(child.startedAt());
        // The count has moved only if something was drawn since the last look. Drawings handled in
        // one go give a single entry, stamped with the time of the last of them.
        if (window && window->firstPaintAt > 0 && window->damageCount != seen) {
            seen = window->damageCount;
            looks.emplace_back(window->lastDamageAt,
                               desktop.capture(desktop.clientRect(window->id)));
        }
        return !looks.empty();
    };
    if (!desktop.waitFor(look, 15000))
        throw std::runtime_error(launch.argv[0] + " showed no window (see " + launch.logFile + ")");
    // Goes on looking for 400 ms after the first drawing. The condition never holds, so the wait
    // runs to its end, while look() is called after each batch of events and about every
    // millisecond.
    desktop.waitFor(
        [&] {
            look();
            return false;
        },
        400, 1);
    const Window id = window->id;
    // The reference for a finished picture. It can only be taken now, so the looks are kept and
    // compared afterwards.
    const std::vector<std::uint32_t> settled = desktop.capture(desktop.clientRect(id));
    // The earliest look that equals the settled picture. If A, B, C and C were seen at 100, 110,
    // 130 and 150 ms and the screen ends up showing C, start-up took until 130.
    const auto finished = std::find_if(looks.begin(), looks.end(),
                                       [&](const auto &look) { return look.second == settled; });
    // The warm-up runs pass a null figures, so nothing above this line may use it.
    if (!record)
        return;
    // No look matches when the window changed again around the last capture. The last look's time
    // is used then, and the run is counted as unsettled so that the notes can tell.
    if (finished == looks.end()) {
        ++figures->unsettled;
        figures->ms.add(looks.back().first - child.startedAt());
    } else {
        figures->ms.add(finished->first - child.startedAt());
    }
    figures->firstDrawingMs.add(looks.front().first - child.startedAt());
    figures->mappedMs.add(window->mappedAt - child.startedAt());
    // Counts looks and not damage events, so drawings handled together count as one.
    figures->drawings += looks.size();
    // VmHWM is the peak the kernel has recorded for the process, so one reading after the wait
    // covers the whole start-up.
    figures->hwmKb.push_back(statusKb(child, "VmHWM"));
    // This field is a plain count and not kilobytes, though it is read through the same helper.
    figures->threads = statusKb(child, "Threads");
    if (isSoundClient(child.pid()))
        ++figures->soundClients;
}

// Times from click to visible answer, parted by the state of the answer window before the click.
// cold is filled for plain Qt only; the program's own first asks are in SoundFigures::coldText,
// since they are measured together with the sound.
struct AskFigures
{
    Samples hidden, shown, cold;
    int repeats = 0;
    long hwmAfterKb = -1;
    int asks = 0;
};

// Makes a fixed number of asks with the answer window hidden, then asks with it shown until the
// session's total reaches shownUntil. If session.asks() stands at 200 after the hidden ones and
// shownUntil is 1000, about 800 follow.
void measureAsks(Session &session, const AnswerPictures &answers, int hidden, int shownUntil,
                 AskFigures *figures)
{
    for (int i = 0; i < hidden; ++i)
        figures->hidden.add(session.ask(Session::AnswerWindow::Hidden, answers).ms);
    while (session.asks() < shownUntil) {
        const AskResult result = session.ask(Session::AnswerWindow::Shown, answers);
        // The same answer again changes nothing on the screen, so there is no moment to time. Such
        // an ask still counts towards shownUntil, which leaves shown with fewer samples than asks
        // made.
        if (result.repeat)
            ++figures->repeats;
        else
            figures->shown.add(result.ms);
    }
}

// The time from since to the first loud sound after it, or nothing if the recorder reports none.
// since has to come from the same clock as the recorder's onsets, or the difference means nothing.
std::optional<double> onsetAfter(SinkRecorder &recorder, double since)
{
    const auto onset = recorder.waitOnset(since, 3000, Loud);
    if (!onset)
        return std::nullopt;
    return *onset - since;
}

// Waits for the end of the sound that is playing, so that the next onset is a new one.
void waitForSilence(SinkRecorder &recorder)
{
    // Ends the whole measurement, because an onset found while the old sound still plays could not
    // be told from a new one.
    if (!recorder.waitQuiet(80, 5000, Loud))
        throw std::runtime_error("the sound server never went quiet");
}

// warm, paplay and cold are times to the first sound; coldText is the time to the visible answer
// for the same clicks as cold. The two counts tell how many fresh runs were connected to the sound
// server before and after their first ask.
struct SoundFigures
{
    Samples warm, paplay, cold, coldText;
    int coldClientsBefore = 0, coldClientsAfter = 0;
};

// Our warm sound and paplay's, taken in turns so that both see the same machine.
void measureWarmSound(Session &session, const AnswerPictures &answers, SinkRecorder &recorder,
                      const std::string &wineprefix, const Environment &env, int rounds,
                      SoundFigures *figures)
{
    for (int i = 0; i < rounds; ++i) {
        waitForSilence(recorder);
        const AskResult ask = session.ask(Session::AnswerWindow::Shown, answers);
        const auto ours = onsetAfter(recorder, ask.clickedAt);
        // A missing sound is entered as a timeout and not dropped, so a silent ask still weighs on
        // the figures.
        figures->warm.add(ours.value_or(Samples::timedOut));

        waitForSilence(recorder);
        const Launch paplay{
            {"paplay", waveFile(wineprefix, 1 + i % 8)}, {}, env.logs + "/paplay.log"};
        Child child(paplay.argv, paplay.env, paplay.logFile);
        // Counted from the start of the process, so paplay's own start-up is part of its figure,
        // whereas ours counts from a click in a program already running.
        const auto theirs = onsetAfter(recorder, child.startedAt());
        figures->paplay.add(theirs.value_or(Samples::timedOut));
        // Lets paplay end by itself; otherwise the destructor would cut the tone off with SIGTERM.
        child.waitExit(5000);
    }
}

// The first ask of fresh runs: the answer window is made and the sound system comes up.
void measureColdAsks(Desktop &desktop, SinkRecorder &recorder, const Environment &env,
                     const Options &options, const AnswerPictures &answers, SoundFigures *figures)
{
    for (int i = 0; i < options.coldRuns; ++i) {
        Session session(desktop, env.launch(options.app, "zarvolt-cold"), true);
        // Time to finish starting, so that a connection made during start-up would already show in
        // the count before the ask.
        desktop.idle(300);
        if (isSoundClient(session.child().pid()))
            ++figures->coldClientsBefore;
        waitForSilence(recorder);
        const AskResult ask = session.ask(Session::AnswerWindow::Shown, answers);
        figures->coldText.add(ask.ms);
        // Uses the click of the ask above, so the text and sound figures of a run describe the
        // same event. The time the ask took is not lost: the recorder is asked for an onset since
        // the click, not since now.
        figures->cold.add(onsetAfter(recorder, ask.clickedAt).value_or(Samples::timedOut));
        if (isSoundClient(session.child().pid()))
            ++figures->coldClientsAfter;
    }
}

// Microseconds, the unit the benchmarks in bench/handler.cpp ask for. NAN marks a benchmark whose
// line was not found.
struct HandlerFigures
{
    double first = NAN, soundOn = NAN, soundOff = NAN, bare = NAN;
    double playWave = NAN, hostPath = NAN, reseed = NAN;
};

// Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,...
HandlerFigures measureHandler(const Options &options, const Environment &env)
{
    // Runs offscreen, so no window manager takes part. Benchmarks repeated five times report
    // aggregates only, among them a line whose name ends in _median; firstAsk is fixed at one
    // repetition and reports one plain line, which is why it is matched without that ending below.
    const auto output = testsupport::runCapture(
        {options.handlerBench, "--benchmark_format=csv", "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"},
        {{"QT_QPA_PLATFORM", "offscreen"}, {"WINEPREFIX", env.wineprefix}});
    if (!output)
        throw std::runtime_error("the handler benchmark failed");
    const std::string csv = *output;
    HandlerFigures figures;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        // Result lines begin with a quoted name; the column header and other output do not and are
        // passed over.
        if (!line.starts_with('"'))
            continue;
        const auto close = line.find('"', 1);
        const std::string name = line.substr(1, close - 1);
        // Skips the closing quote and the comma after it. From "bareAsk/real_time_median",5,12.3
        // the name is what stands between the quotes, iterations is 5 and realTime is 12.3.
        std::istringstream fields(line.substr(close + 2));
        std::string iterations, realTime;
        std::getline(fields, iterations, ',');
        std::getline(fields, realTime, ',');
        const double us = std::stod(realTime);
        const bool median = name.ends_with("_median");
        // Names are compared by their beginnings, because the library adds endings such as
        // /real_time to them.
        if (name.starts_with("firstAsk"))
            figures.first = us;
        else if (median && name.starts_with("ask/sound:1"))
            figures.soundOn = us;
        else if (median && name.starts_with("ask/sound:0"))
            figures.soundOff = us;
        else if (median && name.starts_with("bareAsk"))
            figures.bare = us;
        else if (median && name.starts_with("playWave"))
            figures.playWave = us;
        else if (median && name.starts_with("hostPath"))
            figures.hostPath = us;
        else if (median && name.starts_with("reseedAndDraw"))
            figures.reseed = us;
    }
    // Only these two values are required; others that are missing stay NAN.
    if (std::isnan(figures.soundOn) || std::isnan(figures.bare))
        throw std::runtime_error("unexpected output from the handler benchmark:\n" + csv);
    return figures;
}

// Keeps the pictures that "the answer is visible" was judged by, for a person to look at.
void savePictures(const AnswerPictures &answers, const std::string &folder, const std::string &name)
{
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < answers.pictures.size(); ++i) {
        std::ofstream out(folder + "/" + name + "-" + std::to_string(i + 1) + ".ppm",
                          std::ios::binary);
        // The header of a binary PPM: width, height and the largest channel value, followed by
        // three bytes per pixel. Each picture has to hold exactly w times h pixels of the text
        // area.
        out << "P6\n" << answers.text.w << ' ' << answers.text.h << "\n255\n";
        for (const std::uint32_t pixel : answers.pictures[i]) {
            // Red, green and blue in turn; each cast keeps the low eight bits, so 0x12ab34 is
            // written as 12, ab, 34.
            out.put(static_cast<char>(pixel >> 16));
            out.put(static_cast<char>(pixel >> 8));
            out.put(static_cast<char>(pixel));
        }
    }
}

// Prints a Markdown table. Cells go out as they are, so their text must not contain a vertical
// bar.
void printTable(const std::vector<Row> &rows)
{
    std::cout << "| Figure | Ours | Baseline | Ratio | Goal | Met |\n";
    std::cout << "|---|---|---|---|---|---|\n";
    for (const Row &row : rows) {
        // Three states: no goal, goal met, goal missed.
        const char *met = !row.met ? "—" : *row.met ? "yes" : "**no**";
        std::cout << "| " << row.figure << " | " << row.ours << " | " << row.baseline << " | "
                  << row.ratio << " | " << row.goal << " | " << met << " |\n";
    }
    std::cout.flush();
}

// Reads the arguments as pairs of key and value, so switches take a value too: --startup-only
// needs a 1 to be on. An unknown key or a combination that cannot be measured throws, which main()
// turns into a message and exit code 1.
Options parse(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--app")
            options.app = value;
        else if (key == "--bare-window")
            options.bareWindow = value;
        else if (key == "--bare-text")
            options.bareText = value;
        else if (key == "--bare-title")
            options.bareTitle = value;
        else if (key == "--pyqt6")
            options.pyqt6 = value;
        else if (key == "--tk")
            options.tk = value;
        else if (key == "--notice")
            options.notice = value;
        else if (key == "--wine")
            options.wine = value;
        else if (key == "--win32-title")
            options.win32Title = value;
        else if (key == "--bare-title-dialog")
            options.bareTitleDialog = value;
        else if (key == "--startup-only")
            options.startupOnly = value == "1";
        else if (key == "--bare-ask")
            options.bareAsk = value;
        else if (key == "--handler-bench")
            options.handlerBench = value;
        else if (key == "--work")
            options.work = value;
        else if (key == "--sink")
            options.sink = value;
        else if (key == "--scale") {
            // Fewer repetitions, for trying the harness itself out.
            const double scale = std::stod(value);
            // Shrinks every count but keeps at least 3: with 0.1, 1000 asks become 100, while 25
            // start-up runs become 2.5, cut to 2 and raised to 3.
            for (int *count : {&options.startupRuns, &options.hiddenAsks, &options.totalAsks,
                               &options.bareHiddenAsks, &options.bareShownAsks,
                               &options.soundRounds, &options.coldRuns})
                *count = std::max(3, static_cast<int>(*count * scale));
        } else
            throw std::runtime_error("unknown option " + key);
    }
    // Needed in every mode; the full run further requires the plain ask program, the handler
    // benchmark and the sink.
    const bool startup = !options.app.empty() && !options.bareWindow.empty() &&
                         !options.bareText.empty() && !options.bareTitle.empty() &&
                         !options.work.empty();
    // A Wine prefix is accepted for start-up figures only, as the ask and sound measurements
    // further on are not made for Windows programs.
    if (!startup || (!options.wine.empty() && !options.startupOnly) ||
        (!options.startupOnly &&
         (options.bareAsk.empty() || options.handlerBench.empty() || options.sink.empty())))
        throw std::runtime_error("usage: zarvolt-probe --app P --bare-window P --bare-text P "
                                 "--bare-title P [--pyqt6 SCRIPT] [--tk SCRIPT] [--notice TEXT] "
                                 "--work DIR (--startup-only 1 [--wine PREFIX [--win32-title P] "
                                 "[--bare-title-dialog P]] | "
                                 "--bare-ask P "
                                 "--handler-bench P --sink NAME) [--scale S]");
    return options;
}

// Measures in stages and collects table rows on the way: start-up of all programs in turns, then
// asks and warm sound in one long session, the same asks with plain Qt, first asks of fresh runs,
// and last the handler alone. The table is printed only at the end, so an exception in a late
// stage leaves no table. With startupOnly it stops after the first stage.
int run(const Options &options)
{
    Environment env;
    env.logs = options.work + "/logs";
    std::filesystem::create_directories(env.logs);
    env.windows = !options.wine.empty();
    // Under Wine the given prefix is used as it is; otherwise one is made in the work folder, with
    // tones of 150 ms.
    env.wineprefix = env.windows ? options.wine : makeWinePrefix(options.work, 150);
    Desktop desktop;
    progress("start-up, " + std::to_string(options.startupRuns) + " runs of each program");
    StartupFigures ours, bare, bareText, floor, pyqt6, tk, win32, floorDialog;
    // Pairs each command with the place for its results. The pointers lead to the locals above,
    // which must outlive the list.
    std::vector<std::pair<Launch, StartupFigures *>> programs{
        {env.launch(options.app, "zarvolt-startup"), &ours},
        {env.launch(options.bareWindow, "bare-window"), &bare},
        {env.launch(options.bareText, "bare-text"), &bareText},
        {env.launch(options.bareTitle, "bare-title"), &floor},
    };
    for (const auto &[script, figures, name] :
         {std::tuple{options.pyqt6, &pyqt6, "pyqt6"}, std::tuple{options.tk, &tk, "tk"}}) {
        // A peer that was not asked for leaves its figures empty, and the rows below check for
        // that.
        if (script.empty())
            continue;
        // Debian's Python, which has the toolkits' bindings.
        Launch launch = env.launch("/usr/bin/python3", name);
        launch.argv.insert(launch.argv.end(), {script, options.notice});
        programs.emplace_back(launch, figures);
    }
    if (!options.win32Title.empty())
        programs.emplace_back(env.launch(options.win32Title, "win32-title"), &win32);
    if (!options.bareTitleDialog.empty())
        programs.emplace_back(env.launch(options.bareTitleDialog, "bare-title-dialog"),
                              &floorDialog);
    // The first runs warm the file cache and the font cache for all; they are not counted.
    for (int i = 0; i < 2; ++i) {
        for (const auto &[launch, figures] : programs)
            measureStartup(desktop, launch, nullptr, false);
    }
    // In turns, each time starting with another program, so that all see the same machine.
    for (int i = 0; i < options.startupRuns; ++i) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            // Rotates the order: with four programs, round 0 runs 0, 1, 2, 3 and round 1 runs 1,
            // 2, 3, 0.
            const auto &[launch, figures] = programs[(i + k) % programs.size()];
            measureStartup(desktop, launch, figures, true);
        }
    }
    const double ms = ours.ms.median();
    // Infinity stands for a peer that was not measured, so the minimum picks the other one. With
    // neither, the result stays infinite and the comparison row is left out.
    const double peer = std::min(pyqt6.ms.size() ? pyqt6.ms.median() : INFINITY,
                                 tk.ms.size() ? tk.ms.median() : INFINITY);
    std::vector<Row> rows;
    // The goal is checked on the unrounded medians, not on the printed text: 208 ms against 200 ms
    // is 1.04 and meets it, 212 ms is 1.06 and does not.
    rows.push_back({"Start-up to the title window painted, ms, median of " +
                        std::to_string(ours.ms.size()) +
                        " (baseline: plain Qt, the same three texts and fonts)",
                    spread(ours.ms), spread(floor.ms), times(ms, floor.ms.median()), "≤ 1.05×",
                    ms / floor.ms.median() <= 1.05});
    if (std::isfinite(peer))
        rows.push_back({"… against the fastest peer, ms (baseline: the faster of PyQt6 and Tk)",
                        fixed(ms), fixed(peer), times(ms, peer), "≤ 0.6×", ms / peer <= 0.6});
    // Shows another program against ours, so the columns are turned round: its median stands under
    // "Ours" and ours under "Baseline", which the words "of ours" in the ratio make clear.
    const auto startupRow = [&](const std::string &what, const StartupFigures &figures) {
        if (figures.ms.size())
            rows.push_back({"… " + what + ", ms", fixed(figures.ms.median()), fixed(ms),
                            times(figures.ms.median(), ms) + " of ours", "—", std::nullopt});
    };
    startupRow("an empty Qt window", bare);
    startupRow("a Qt window with one label", bareText);
    startupRow("the same window in PyQt6", pyqt6);
    startupRow("the same window in Tk", tk);
    rows.push_back({"… to the first drawing into it, finished or not, ms",
                    fixed(ours.firstDrawingMs.median()), fixed(floor.firstDrawingMs.median()),
                    times(ours.firstDrawingMs.median(), floor.firstDrawingMs.median()), "—",
                    std::nullopt});
    rows.push_back({"… to the window mapped, ms", fixed(ours.mappedMs.median()),
                    fixed(floor.mappedMs.median()),
                    times(ours.mappedMs.median(), floor.mappedMs.median()), "—", std::nullopt});
    const long floorHwm = medianOf(floor.hwmKb);
    const long oursHwm = medianOf(ours.hwmKb);
    // The sign is chosen here because megabytes() takes a negative number for a missing one. With
    // 61440 kB against 56320 kB the difference is 5120 kB, shown as +5.0 MB, within the goal of
    // 10240 kB.
    rows.push_back({"Peak memory after start-up (VmHWM), MB (baseline: plain Qt, the same texts)",
                    megabytes(oursHwm), megabytes(floorHwm),
                    (oursHwm < floorHwm ? "−" + megabytes(floorHwm - oursHwm)
                                        : "+" + megabytes(oursHwm - floorHwm)) +
                        " MB",
                    "≤ +10 MB", oursHwm - floorHwm <= 10 * 1024});
    const auto memoryRow = [&](const std::string &what, const StartupFigures &figures) {
        if (figures.ms.size())
            rows.push_back({"… " + what + ", MB", megabytes(medianOf(figures.hwmKb)),
                            megabytes(oursHwm), "—", "—", std::nullopt});
    };
    memoryRow("an empty Qt window", bare);
    memoryRow("a Qt window with one label", bareText);
    memoryRow("PyQt6", pyqt6);
    memoryRow("Tk", tk);
    if (win32.ms.size()) {
        const double win32Ms = win32.ms.median();
        const long win32Hwm = medianOf(win32.hwmKb);
        rows.push_back({"Start-up to the title window painted, ms (baseline: the plain Win32 "
                        "program showing it)",
                        fixed(ms), spread(win32.ms), times(ms, win32Ms), "≤ 2.5×",
                        ms / win32Ms <= 2.5});
        rows.push_back({"… plain Qt, the same three texts and fonts, ms", fixed(floor.ms.median()),
                        fixed(win32Ms), times(floor.ms.median(), win32Ms), "—", std::nullopt});
        // The goal is an absolute limit on our own peak, 61440 kB; the ratio to the Win32 program
        // is shown but not judged.
        rows.push_back({"Peak memory after start-up (VmHWM), MB (baseline: the plain Win32 "
                        "program)",
                        megabytes(oursHwm), megabytes(win32Hwm), times(oursHwm, win32Hwm),
                        "≤ 60 MB", oursHwm <= 60 * 1024});
        rows.push_back({"… plain Qt, the same texts, MB", megabytes(floorHwm), megabytes(win32Hwm),
                        times(floorHwm, win32Hwm), "—", std::nullopt});
    }
    if (floorDialog.ms.size()) {
        const double dialogMs = floorDialog.ms.median();
        rows.push_back({"Start-up to the title window painted, ms (baseline: plain Qt, the same "
                        "texts, made as a dialog)",
                        fixed(ms), spread(floorDialog.ms), times(ms, dialogMs), "≤ 1.05×",
                        ms / dialogMs <= 1.05});
        rows.push_back({"… plain Qt as a dialog, peak memory, MB", megabytes(oursHwm),
                        megabytes(medianOf(floorDialog.hwmKb)), "—", "—", std::nullopt});
    }
    // Ends before the recorder is started, so this mode works without a sound server. The drawings
    // are summed over all runs, hence the division by the number of samples.
    if (options.startupOnly) {
        printTable(rows);
        std::cout << "\nNotes: drawings into the first window until it was finished, per run: "
                  << fixed(double(ours.drawings) / ours.ms.size()) << " (plain Qt with the texts "
                  << fixed(double(floor.drawings) / floor.ms.size())
                  << "); runs still changing after 400 ms: " << ours.unsettled << ".\n";
        return 0;
    }

    std::string error;
    // At low latency, so that each block's arrival stamps its samples to a millisecond or two.
    const auto recorder = SinkRecorder::start(&error, options.sink, 2);
    if (!recorder)
        throw std::runtime_error(error);

    progress("asks: " + std::to_string(options.totalAsks) + " in one run, sound on");
    AskFigures asks;
    SoundFigures sound;
    // Declared outside the block because the cold asks need the learned pictures after this
    // session has ended.
    AnswerPictures answers;
    {
        Session session(desktop, env.launch(options.app, "zarvolt-asks"), true);
        // Has to come first: the later asks are handed these pictures to judge by.
        answers = session.learnAnswers(60);
        savePictures(answers, options.work + "/answers", "zarvolt");
        progress("the answer window showed " + std::to_string(answers.pictures.size()) +
                 " different answers in " + std::to_string(session.asks()) + " asks");
        measureAsks(session, answers, options.hiddenAsks, options.totalAsks, &asks);
        desktop.idle(500);
        // The count and the peak memory are taken together, before the sound rounds add more asks,
        // so that the table's row names the number of asks the figure belongs to.
        asks.asks = session.asks();
        asks.hwmAfterKb = statusKb(session.child(), "VmHWM");
        progress("sound: " + std::to_string(options.soundRounds) + " asks and paplay runs");
        measureWarmSound(session, answers, *recorder, env.wineprefix, env, options.soundRounds,
                         &sound);
    }

    progress("the same asks with plain Qt");
    AskFigures bareAsks;
    {
        Session session(desktop, env.launch(options.bareAsk, "bare-ask"), false);
        const AnswerPictures bareAnswers = session.learnAnswers(60);
        savePictures(bareAnswers, options.work + "/answers", "bare");
        // The limit is worked out before the call, so the hidden asks count towards it: with 100
        // hidden and a limit 300 above the current count, about 200 are made with the window
        // shown.
        measureAsks(session, bareAnswers, options.bareHiddenAsks,
                    session.asks() + options.bareShownAsks, &bareAsks);
        for (int i = 0; i < options.coldRuns; ++i) {
            Session fresh(desktop, env.launch(options.bareAsk, "bare-ask-cold"), false);
            desktop.idle(300);
            // The pictures learned in the long session serve the fresh runs too, so their first
            // ask really is the first.
            bareAsks.cold.add(fresh.ask(Session::AnswerWindow::Shown, bareAnswers).ms);
        }
    }

    progress("first asks of " + std::to_string(options.coldRuns) + " fresh runs");
    measureColdAsks(desktop, *recorder, env, options, answers, &sound);

    progress("the handler alone (Google Benchmark)");
    const HandlerFigures handler = measureHandler(options, env);

    // The reference for memory after the asks is an empty Qt window just after start-up, as the
    // table says, not plain Qt after as many asks.
    const long bareHwm = medianOf(bare.hwmKb);
    // Start-up runs and cold runs are added up, since neither has had an ask yet: 25 and 5 give
    // "of 30". A single connection misses the goal.
    rows.push_back({"Runs connected to the sound server before the first ask",
                    std::to_string(ours.soundClients + sound.coldClientsBefore) + " of " +
                        std::to_string(ours.ms.size() + options.coldRuns),
                    "—", "—", "none", ours.soundClients + sound.coldClientsBefore == 0});
    rows.push_back({"Peak memory after " + std::to_string(asks.asks) + " asks, sound on, MB",
                    megabytes(asks.hwmAfterKb), megabytes(bareHwm) + " (start-up)",
                    "+" + megabytes(asks.hwmAfterKb - bareHwm) + " MB", "≤ +25 MB",
                    asks.hwmAfterKb - bareHwm <= 25 * 1024});
    // Adds two rows for one state of the answer window, the median and the 99th percentile. Each
    // goal is judged on our figure alone; the plain Qt one only gives the ratio.
    const auto askRows = [&](const std::string &what, const Samples &o, const Samples &b) {
        rows.push_back(
            {"Click → answer visible, " + what + ", median of " + std::to_string(o.size()) + ", ms",
             fixed(o.median()), fixed(b.median()), times(o.median(), b.median()), "< 16 ms",
             o.median() < 16});
        rows.push_back({"Click → answer visible, " + what + ", 99th percentile, ms",
                        fixed(o.percentile(99)), fixed(b.percentile(99)),
                        times(o.percentile(99), b.percentile(99)), "< 33 ms",
                        o.percentile(99) < 33});
    };
    askRows("answer window hidden before", asks.hidden, bareAsks.hidden);
    askRows("answer window left open", asks.shown, bareAsks.shown);
    rows.push_back({"Click → answer visible, first ask of a run, median of " +
                        std::to_string(sound.coldText.size()) + ", ms",
                    fixed(sound.coldText.median()), fixed(bareAsks.cold.median()),
                    times(sound.coldText.median(), bareAsks.cold.median()), "—", std::nullopt});
    // Both conditions must hold: 30 ms against 45 ms for paplay meets the goal, 48 ms against 45
    // ms does not, though it is below 50.
    const double warm = sound.warm.median(), paplay = sound.paplay.median();
    rows.push_back({"Click → first sound at the server, warm, median of " +
                        std::to_string(sound.warm.size()) + ", ms (baseline: paplay)",
                    spread(sound.warm), spread(sound.paplay), times(warm, paplay),
                    "< paplay and < 50 ms", warm < paplay && warm < 50});
    // The baseline is the same paplay median as above, since paplay starts afresh each time and
    // has no separate cold figure.
    rows.push_back({"Click → first sound, first ask of a run, median of " +
                        std::to_string(sound.cold.size()) + ", ms (baseline: paplay)",
                    spread(sound.cold), fixed(paplay), times(sound.cold.median(), paplay), "—",
                    std::nullopt});
    rows.push_back({"The ask handler alone, sound on, µs (baseline: show + setText)",
                    fixed(handler.soundOn, 2), fixed(handler.bare, 2),
                    times(handler.soundOn, handler.bare), "< 50 µs", handler.soundOn < 50});
    rows.push_back({"The ask handler alone, sound off, µs", fixed(handler.soundOff, 2),
                    fixed(handler.bare, 2), times(handler.soundOff, handler.bare), "—",
                    std::nullopt});
    // A single measurement and no median, because only one ask in a process can be the first.
    rows.push_back({"The first ask handler of a process (sound system start), µs",
                    fixed(handler.first, 0), "—", "—", "—", std::nullopt});
    printTable(rows);

    // Repeats and timed samples together make up all asks with the window shown, which is the
    // total named in the note.
    std::cout << "\nNotes: asks with the answer window left open that drew the answer already "
                 "shown, with nothing on the screen to change, are left out: "
              << asks.repeats << " of " << asks.repeats + asks.shown.size()
              << ". Drawings into the first window until it was finished, per run: "
              << fixed(double(ours.drawings) / ours.ms.size()) << " (bare window "
              << fixed(double(bare.drawings) / bare.ms.size())
              << "); runs still changing after 400 ms: " << ours.unsettled << " (bare window "
              << bare.unsettled << "). Threads after start-up: " << ours.threads << " (bare window "
              << bare.threads << "). Runs connected to the sound server "
              << "after their first ask: " << sound.coldClientsAfter << " of " << options.coldRuns
              << ". Handler parts, µs: PlayWave " << fixed(handler.playWave, 2)
              << ", of which the path lookup " << fixed(handler.hostPath, 2)
              << "; the generator's reseed and draw " << fixed(handler.reseed, 2) << ".\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        // Whatever a stage throws ends up here, after unwinding has run the destructors that stop
        // the started programs. A missed goal is no exception and still returns 0.
        return run(parse(argc, argv));
    } catch (const std::exception &error) {
        std::cerr << "zarvolt-probe: " << error.what() << std::endl;
        return 1;
    }
}
