#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A numeric field of /proc/PID/status, such as "Threads" or "VmHWM" (in kB); -1 if unreadable.
long statusField(long pid, const std::string &field);

// The names of the process's threads.
std::vector<std::string> threadNames(long pid);

// How many files the process holds open.
int openFiles(long pid);

// The children of the process that have ended but were never reaped.
std::vector<long> zombieChildren(long pid);

// What the process holds, in bytes: the measure of whether a process of ours keeps something
// for every sound or every ask. Resident memory, but under AddressSanitizer the heap in use,
// since its quarantine of freed memory (256 MB by default) grows resident memory whether or
// not anything is kept.
long long memoryHeldBytes();
// What memoryHeldBytes() reads, for messages.
const char *memoryHeldName();

} // namespace testsupport
