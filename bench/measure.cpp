/*
 * Gathers timings and memory figures from the kernel's accounts: getrusage for this process, the
 * status and smaps files under /proc for a process given by its id. Rounds are pooled by
 * Samples::add before a median is taken, so it is a median of single runs and not of round
 * medians. The /proc readers hold no state between calls, and a file that cannot be opened gives
 * zero or an empty map instead of an error.
 */
#include "measure.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

namespace bench {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Takes a copy, so sorting leaves the caller's samples in run order. An even count gives the mean
// of the middle two: 1, 2, 4, 9 gives 3.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Samples::add(const Samples& more) {
    walls.insert(walls.end(), more.walls.begin(), more.walls.end());
    cpus.insert(cpus.end(), more.cpus.begin(), more.cpus.end());
    peak_resident = std::max(peak_resident, more.peak_resident);
}

std::size_t status_bytes(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) {
            // The kernel writes kB: "VmHWM:  2048 kB" gives 2097152, as stoul skips the blanks and
            // stops before the unit.
            return std::stoul(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

namespace {

// The kind of a mapping by its name in smaps, and the name it is counted under.
std::pair<std::string, std::string> classify(const std::string& path, bool shared) {
    if (path.empty() || path == "[heap]" || path.starts_with("[anon")) {
        return {"heap and anonymous", {}};
    }
    if (path.starts_with("[stack")) {
        return {"stacks", {}};
    }
    // Must follow the heap and stack tests, which this prefix would also match.
    if (path.starts_with("[")) {
        return {"other", {}};
    }
    if (path.starts_with("/memfd:") || path.starts_with("/dev/shm") || path.starts_with("/SYSV") ||
        (shared && path.find("(deleted)") != std::string::npos)) {
        std::string name = path.substr(0, path.find(" (deleted)"));
        return {"shared memory", "shared " + name};
    }
    const std::string file = path.substr(path.rfind('/') + 1);
    if (file.find(".so") != std::string::npos || path.starts_with("/proc/self/exe")) {
        // Cutting after ".so" merges versions: "libx.so.5.2" counts under "file libx.so".
        return {"libraries", "file " + file.substr(0, file.find(".so") + 3)};
    }
    return {"other files", "file " + file};
}

}  // namespace

std::map<std::string, std::size_t> resident_by_mapping(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, std::size_t> parts;
    std::string line, kind, name;
    while (std::getline(smaps, line)) {
        if (line.empty()) {
            continue;
        }
        // A mapping's first line: "ADDRESS-ADDRESS PERMS OFFSET DEV INODE [PATH]".
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            // Field lines such as "Anonymous:" also begin with a hex digit; the dash before the
            // first space marks the header.
            std::istringstream in(line);
            std::string range, perms, offset, device, inode, path;
            in >> range >> perms >> offset >> device >> inode;
            std::getline(in >> std::ws, path);
            std::tie(kind, name) = classify(path, perms.size() > 3 && perms[3] == 's');
            continue;
        }
        if (line.starts_with("Rss:")) {
            const std::size_t bytes = std::stoul(line.substr(4)) * 1024;
            // Bytes go under both kind and name, so summing the whole map counts them twice.
            parts[kind] += bytes;
            if (!name.empty()) {
                parts[name] += bytes;
            }
        }
    }
    return parts;
}

}  // namespace bench
