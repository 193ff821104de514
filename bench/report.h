#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

// The figures of one run of the benchmark on one desktop at one screen size.
struct RunFigures {
    std::string desktop;  // "X11", "sway", "GNOME"
    std::map<std::string, double> figures;
    std::vector<std::string> notes;

    double get(const std::string& key) const;
    bool has(const std::string& key) const { return figures.contains(key); }
    std::string size() const;  // "1920x1080"
};

void write_run(const std::string& file, const RunFigures& run);
RunFigures read_run(const std::string& file);

// Prints the runs side by side: CPU, memory, and each target as met or not.
void print_runs(const std::vector<RunFigures>& runs);
// Every run's figures and the targets' outcomes in one JSON file.
void write_report(const std::string& file, const std::vector<RunFigures>& runs);
bool targets_met(const std::vector<RunFigures>& runs);

}  // namespace bench
