// The cost of scanning, measured side by side in one run on a private X display showing a
// fixed 1920x1080 scene: the program's screen reading and scan cycle, the engine's floor
// (the library alone, image in memory), the script pipeline that users write by hand, a
// region cycle, CPU time and memory. Prints a table and writes the same figures as JSON.
//
//   scan_bench [--out FILE.json] [--cycles N] [--rounds N] [--soak N] [--memory-reuse on|off]
//   scan_bench --floor FILE.png N      (internal: the floor, in a process of its own)
//
// Run it through scripts/bench, which starts the display.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <tesseract/baseapi.h>
#include <unistd.h>

#include "platform/linux/engine_threads.h"
#include "platform/linux/memory_tuning.h"
#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_pointer.h"
#include "scan/capture_screen_reader.h"
#include "scan/find_text.h"
#include "scan/read_screen.h"
#include "scan/recogniser.h"
#include "scan/region_image.h"
#include "support/child_process.h"
#include "support/process_usage.h"
#include "support/scan_fakes.h"
#include "support/scene_process.h"
#include "support/scenes.h"
#include "support/tsv_words.h"
#include "window/program_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::ChildProcess;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Timing {
    double wall = 0;  // median seconds
    double cpu = 0;   // median CPU seconds (user + system)
};

// Wall and CPU seconds of runs, gathered over the rounds of the benchmark.
struct Samples {
    std::vector<double> walls, cpus;
    std::size_t peak_resident = 0;  // of the process that ran them, where measured

    void add(const Samples& more) {
        walls.insert(walls.end(), more.walls.begin(), more.walls.end());
        cpus.insert(cpus.end(), more.cpus.begin(), more.cpus.end());
        peak_resident = std::max(peak_resident, more.peak_resident);
    }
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
std::size_t status_bytes(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) {
            return std::stoul(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

std::size_t peak_resident(pid_t pid) {
    return status_bytes(pid, "VmHWM");
}

// The floor: the engine alone, with the program's settings, on an image in memory. Runs in
// a process of its own so that OMP_THREAD_LIMIT is read when the runtime loads.
int run_floor(const char* file, int runs) {
    platform::keep_freed_memory_for_reuse();  // as the program runs, so that only the engine
                                              // differs
    const scan::Image image{pixRead(file)};
    tesseract::TessBaseAPI api;
    if (!image || api.Init(nullptr, "rus") != 0) {
        std::fprintf(stderr, "floor: cannot set up\n");
        return 1;
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetVariable("debug_file", "/dev/null");
    const Samples samples = measure(runs, [&] {
        api.SetImage(image.get());
        api.Recognize(nullptr);
        delete[] api.GetTSVText(0);
        api.Clear();
    });
    std::printf("%zu\n", peak_resident(getpid()));
    for (std::size_t i = 0; i < samples.walls.size(); ++i) {
        std::printf("%.6f %.6f\n", samples.walls[i], samples.cpus[i]);
    }
    return 0;
}

Samples floor_with_threads(const std::string& self, const std::string& file, int runs,
                           int threads) {
    const auto result = testing_support::run_command(
        {self, "--floor", file, std::to_string(runs)},
        {{"OMP_THREAD_LIMIT", std::to_string(threads)}}, std::chrono::minutes(10));
    Samples samples;
    std::istringstream lines(result.output);
    lines >> samples.peak_resident;
    double wall = 0, cpu = 0;
    while (lines >> wall >> cpu) {
        samples.walls.push_back(wall);
        samples.cpus.push_back(cpu);
    }
    return samples;
}

std::string fixed(double value, int digits = 3) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--floor") {
        return run_floor(argv[2], std::atoi(argv[3]));
    }
    // The engine runs here as it runs in the program.
    platform::ensure_engine_thread_limit(argv);
    std::string out = "bench-results.json";
    int runs = 5;  // in each round
    int rounds = 3;
    int soak = 1000;
    bool memory_reuse = true;  // off: what the program's memory tuning saves
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--out") {
            out = argv[i + 1];
        } else if (option == "--cycles") {
            runs = std::atoi(argv[i + 1]);
        } else if (option == "--rounds") {
            rounds = std::atoi(argv[i + 1]);
        } else if (option == "--soak") {
            soak = std::atoi(argv[i + 1]);
        } else if (option == "--memory-reuse") {
            memory_reuse = std::string(argv[i + 1]) != "off";
        }
    }
    if (memory_reuse) {
        platform::keep_freed_memory_for_reuse();  // as the program runs
    }
    QApplication app(argc, argv);  // for the program's reference window
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const auto work_dir = std::filesystem::temp_directory_path() / "glimmertap-bench";
    std::filesystem::create_directories(work_dir);
    const std::string screen_file = (work_dir / "screen.png").string();
    std::map<std::string, double> figures;

    testing_support::SceneProcess scene(testing_support::document_scene());
    platform::X11Display display;
    platform::X11Capture capture(display.get());
    scan::Recogniser recogniser;
    {
        const scan::Image screen = capture.capture_screen();
        pixWrite(screen_file.c_str(), screen.get(), IFF_PNG);
    }

    // Noise on a shared machine comes in bursts. The figures to compare are measured in
    // alternating rounds, so that a burst falls on all of them, and the medians are taken
    // over all rounds.
    platform::X11Pointer pointer(display.get());
    scan::CaptureScreenReader reader(capture, recogniser);
    testing_support::FakeDesktop desktop;  // no waits, posts kept in memory
    const std::string script_file = (work_dir / "script.png").string();
    const scan::Region region{770, 570, 400, 200};  // around the button
    const scan::Image still = capture.capture_screen();
    Samples reading_samples, cycle_samples, script_samples, region_samples, preparation_samples;
    std::map<int, Samples> floor_samples;  // by thread limit
    for (int round = 1; round <= rounds; ++round) {
        std::fprintf(stderr, "bench: round %d of %d\n", round, rounds);
        // 1. The program's reading of the whole screen, and a whole cycle without its waits.
        reading_samples.add(
            measure(runs, [&] { scan::read_screen(capture, recogniser, std::nullopt); }));
        cycle_samples.add(measure(runs, [&] {
            scan::RunState state;
            state.running = true;
            state.current_worker = 1;
            desktop.clock.on_sleep = [&](double) { state.running = false; };
            scan::find_text(state, 1,
                            scan::ScanFacilities{reader, pointer, desktop.own_windows,
                                                 desktop.clock, desktop.window, desktop.console});
        }));
        // 2. The engine's floor with three thread limits.
        for (int threads : {1, 2, 4}) {
            floor_samples[threads].add(floor_with_threads(self, screen_file, runs, threads));
        }
        // 3. The script pipeline: capture to a PNG file, the engine's command line with its
        // default threads, its TSV parsed.
        script_samples.add(measure(std::max(2, runs / 3), [&] {
            const scan::Image screen = capture.capture_screen();
            pixWrite(script_file.c_str(), screen.get(), IFF_PNG);
            const auto result = testing_support::run_command(
                {"tesseract", script_file, "stdout", "-l", "rus", "tsv"},
                {{"OMP_THREAD_LIMIT", std::nullopt}}, std::chrono::minutes(5));
            testing_support::parse_tsv_words(result.output);
        }));
        // 4. A region cycle, and the preparation's share of it.
        region_samples.add(measure(runs, [&] { scan::read_screen(capture, recogniser, region); }));
        preparation_samples.add(
            measure(runs * 5, [&] { scan::prepare_region_image(still.get(), region); }));
    }
    const Timing reading = reading_samples.timing(), cycle = cycle_samples.timing(),
                 script = script_samples.timing(), region_cycle = region_samples.timing(),
                 preparation = preparation_samples.timing();
    Timing floor{1e9, 1e9};  // the best thread limit
    int floor_threads = 0;
    std::size_t floor_peak = 0;
    for (const auto& [threads, samples] : floor_samples) {
        const Timing t = samples.timing();
        figures["floor_wall_s_threads_" + std::to_string(threads)] = t.wall;
        figures["floor_cpu_s_threads_" + std::to_string(threads)] = t.cpu;
        if (t.wall < floor.wall) {
            floor = t;
            floor_threads = threads;
            floor_peak = samples.peak_resident;
        }
    }

    // 5. and 6. Memory: the program itself while scanning, and this process's engine over
    // many cycles.
    std::fprintf(stderr, "bench: memory of the program while scanning\n");
    std::size_t program_peak = 0;
    std::map<std::string, std::size_t> program_parts;  // resident now, by kind of page
    {
        testing_support::ProgramProcess program;
        program.press("start_button");
        for (int i = 0; i < 3; ++i) {
            program.process().wait_for_prefix("Найдено:", std::chrono::seconds(30));
        }
        const pid_t pid = program.process().pid();
        program_peak = peak_resident(pid);
        for (const char* part : {"RssFile", "RssAnon", "RssShmem"}) {
            program_parts[part] = status_bytes(pid, part);
        }
    }
    std::fprintf(stderr, "bench: %d region cycles of the engine\n", soak);
    std::size_t resident_10 = 0, resident_end = 0;
    for (int i = 1; i <= soak; ++i) {
        scan::read_screen(capture, recogniser, region);
        if (i == 10) {
            resident_10 = testing_support::resident_bytes();
        }
    }
    resident_end = testing_support::resident_bytes();

    figures["read_screen_wall_s"] = reading.wall;
    figures["read_screen_cpu_s"] = reading.cpu;
    figures["cycle_wall_s"] = cycle.wall;
    figures["cycle_cpu_s"] = cycle.cpu;
    figures["floor_wall_s"] = floor.wall;
    figures["floor_cpu_s"] = floor.cpu;
    figures["floor_threads"] = floor_threads;
    figures["script_wall_s"] = script.wall;
    figures["region_cycle_wall_s"] = region_cycle.wall;
    figures["region_cycle_cpu_s"] = region_cycle.cpu;
    figures["region_preparation_wall_s"] = preparation.wall;
    figures["region_preparation_cpu_s"] = preparation.cpu;
    figures["region_preparation_share"] = preparation.wall / region_cycle.wall;
    figures["reading_over_floor_wall"] = reading.wall / floor.wall;
    figures["reading_over_floor_cpu"] = reading.cpu / floor.cpu;
    figures["script_over_reading_wall"] = script.wall / reading.wall;
    figures["program_peak_resident_mb"] = program_peak / 1048576.0;
    figures["program_libraries_resident_mb"] = program_parts["RssFile"] / 1048576.0;
    figures["program_anonymous_resident_mb"] = program_parts["RssAnon"] / 1048576.0;
    figures["program_shared_resident_mb"] = program_parts["RssShmem"] / 1048576.0;
    figures["floor_peak_resident_mb"] = floor_peak / 1048576.0;
    figures["resident_mb_after_10"] = resident_10 / 1048576.0;
    figures["resident_mb_after_" + std::to_string(soak)] = resident_end / 1048576.0;
    figures["resident_growth_mb"] = (static_cast<double>(resident_end) - resident_10) / 1048576.0;
    figures["runs"] = runs * rounds;

    std::printf(
        "%-46s %10s %10s\n",
        ("medians of " + std::to_string(rounds) + " rounds x " + std::to_string(runs) + " runs")
            .c_str(),
        "wall s", "CPU s");
    std::printf("%-46s %10s %10s\n", "1. program: read_screen (whole screen)",
                fixed(reading.wall).c_str(), fixed(reading.cpu).c_str());
    std::printf("%-46s %10s %10s\n", "1. program: scan cycle without waits",
                fixed(cycle.wall).c_str(), fixed(cycle.cpu).c_str());
    std::printf("%-46s %10s %10s\n",
                ("2. engine floor (" + std::to_string(floor_threads) + " thread(s), best)").c_str(),
                fixed(floor.wall).c_str(), fixed(floor.cpu).c_str());
    for (int threads : {1, 2, 4}) {
        const std::string key = std::to_string(threads);
        std::printf("%-46s %10s %10s\n", ("   floor with " + key + " thread(s)").c_str(),
                    fixed(figures["floor_wall_s_threads_" + key]).c_str(),
                    fixed(figures["floor_cpu_s_threads_" + key]).c_str());
    }
    std::printf("%-46s %10s\n", "3. script: PNG + tesseract CLI + TSV", fixed(script.wall).c_str());
    std::printf("%-46s %10s %10s\n", "4. region cycle 400x200", fixed(region_cycle.wall).c_str(),
                fixed(region_cycle.cpu).c_str());
    std::printf("%-46s %10s %10s\n", "   of which preparation", fixed(preparation.wall, 4).c_str(),
                fixed(preparation.cpu, 4).c_str());
    std::printf("\n");
    std::printf("ratio 1/2, reading over floor: wall %.2f, CPU %.2f   (target <= 1.1)\n",
                figures["reading_over_floor_wall"], figures["reading_over_floor_cpu"]);
    std::printf("ratio 3/1, script over reading: %.1f   (target >= 5)\n",
                figures["script_over_reading_wall"]);
    std::printf("preparation share of a region cycle: %.1f %%\n",
                100 * figures["region_preparation_share"]);
    std::printf("peak resident memory of the scanning program: %.1f MB   (target <= 70)\n",
                figures["program_peak_resident_mb"]);
    std::printf(
        "   of it at the end: libraries and other files %.1f MB, heap and stacks %.1f MB, "
        "shared memory %.1f MB;\n   the engine alone on the screen image, in a process of "
        "its own: peak %.1f MB\n",
        figures["program_libraries_resident_mb"], figures["program_anonymous_resident_mb"],
        figures["program_shared_resident_mb"], figures["floor_peak_resident_mb"]);
    std::printf(
        "resident memory after 10 cycles %.1f MB, after %d: %.1f MB, growth %.2f MB   "
        "(target <= 2)\n",
        figures["resident_mb_after_10"], soak, resident_end / 1048576.0,
        figures["resident_growth_mb"]);

    std::ofstream json(out);
    json << "{\n";
    for (auto it = figures.begin(); it != figures.end(); ++it) {
        json << "  \"" << it->first << "\": " << fixed(it->second, 6)
             << (std::next(it) == figures.end() ? "\n" : ",\n");
    }
    json << "}\n";
    std::printf("\nfigures written to %s\n", out.c_str());
    return 0;
}
