#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace bench {

using Clock = std::chrono::steady_clock;

// CPU seconds (user and system) of this whole process so far: every thread's, so that
// work a step leaves to another thread (PipeWire's, the toolkit's) counts too.
double cpu_seconds();
double median(std::vector<double> values);

struct Timing {
    double wall = 0;  // median seconds
    double cpu = 0;   // median CPU seconds (user + system)
};

// Wall and CPU seconds of runs, gathered over the rounds of the benchmark.
struct Samples {
    std::vector<double> walls, cpus;
    std::size_t peak_resident = 0;  // of the process that ran them, where measured

    void add(const Samples& more);
    Timing timing() const { return Timing{median(walls), median(cpus)}; }
};

// Each run of `work`, after one run to warm up.
template <typename Work>
Samples measure(int runs, Work work) {
    work();
    Samples samples;
    for (int i = 0; i < runs; ++i) {
        const double cpu_before = cpu_seconds();
        const auto start = Clock::now();
        work();
        samples.walls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        samples.cpus.push_back(cpu_seconds() - cpu_before);
    }
    return samples;
}

// A figure from /proc/PID/status such as VmHWM (peak resident memory), in bytes.
std::size_t status_bytes(pid_t pid, const std::string& key);

// Where a process's resident memory is, from /proc/PID/smaps: by kind ("libraries",
// "other files", "heap and anonymous", "shared memory", "stacks") and, under "file NAME" and
// "shared NAME", by the file or shared memory object that holds it. Bytes.
std::map<std::string, std::size_t> resident_by_mapping(pid_t pid);

}  // namespace bench
