/*
 * Answers questions about processes from the text and directories under /proc, read anew at each
 * call, so an answer is a snapshot that may already be out of date. When the process's entry can't
 * be opened, the result is -1, an empty list or a count of 0, depending on the function.
 */
#include "processes.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

namespace {

std::string procPath(long pid)
{
    return "/proc/" + std::to_string(pid);
}

} // namespace

long statusField(long pid, const std::string &field)
{
    std::ifstream status(procPath(pid) + "/status");
    // The colon makes the whole field name match, not just the beginning of a longer one.
    const std::string prefix = field + ':';
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(prefix)) {
            try {
                // stol skips the blanks before the number and stops at the unit, so "VmHWM:   5120
                // kB" gives 5120. A value without a leading number throws and becomes -1.
                return std::stol(line.substr(prefix.size()));
            } catch (const std::exception &) {
                return -1;
            }
        }
    }
    return -1;
}

std::vector<std::string> threadNames(long pid)
{
    std::vector<std::string> names;
    std::error_code error;
    // With error passed, a directory that can't be opened gives an empty loop instead of an
    // exception.
    for (const auto &task : std::filesystem::directory_iterator(procPath(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread may end between the listing and this read, and is then left out.
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

int openFiles(long pid)
{
    std::error_code error;
    int count = 0;
    // Stepped by hand because a range-based loop would advance with the throwing ++. Asked of this
    // process itself, the count includes the descriptor the listing uses.
    for (std::filesystem::directory_iterator entry(procPath(pid) + "/fd", error), end;
         !error && entry != end; entry.increment(error))
        ++count;
    return count;
}

std::vector<long> zombieChildren(long pid)
{
    std::vector<long> zombies;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        long child = 0;
        const std::string name = entry.path().filename();
        // The whole name must be a number: "42" is taken, "self" is passed over.
        if (std::from_chars(name.data(), name.data() + name.size(), child).ptr !=
            name.data() + name.size())
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        long parent = 0;
        // For "42 (a) b) Z 7" the text after the last parenthesis is " Z 7", so 42 is listed when
        // pid is 7.
        if (rest >> state >> parent && state == 'Z' && parent == pid)
            zombies.push_back(child);
    }
    return zombies;
}

long long memoryHeldBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    // statm counts in pages, so 2560 resident pages of 4096 bytes give 10485760.
    return statm >> size >> resident ? resident * sysconf(_SC_PAGESIZE) : -1;
#endif
}

const char *memoryHeldName()
{
#if defined(__SANITIZE_ADDRESS__)
    return "heap in use";
#else
    return "resident memory";
#endif
}

} // namespace testsupport
