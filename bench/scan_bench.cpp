// The cost of scanning on one desktop, measured side by side in one run on the private
// desktop that tests/support/with_xvfb, with_sway or with_mutter started, showing a fixed
// scene: the capture step alone, the program's scan cycle, the engine's floor (the library
// alone on the same image in memory), for the whole screen and a 400x200 region, and the
// real program's memory, threads and descriptors while it scans and after Stop. Writes the
// figures as JSON; `--report` puts the runs of several desktops side by side with the targets.
//
//   scan_bench --out FILE.json [--cycles N] [--rounds N] [--pairs N] [--extras]
//              [--memory-reuse on|off]
//   scan_bench --report OUT.json RUN.json...   (prints the table of the runs)
//   scan_bench --floor FILE.png N              (internal: the floor, in a process of its own)
//
// Run it through scripts/bench, which starts the desktops.
#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tesseract/baseapi.h>
#include <unistd.h>

#include "bench_desktop.h"
#include "measure.h"
#include "platform/linux/engine_threads.h"
#include "platform/linux/memory_tuning.h"
#include "platform/load_desktop.h"
#include "report.h"
#include "scan/capture_screen_reader.h"
#include "scan/find_text.h"
#include "scan/read_screen.h"
#include "scan/recogniser.h"
#include "scan/region_image.h"
#include "support/child_process.h"
#include "support/process_usage.h"
#include "support/scan_fakes.h"
#include "support/tsv_words.h"

namespace {

using bench::Clock;
using bench::measure;
using bench::Samples;
using bench::Timing;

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
    std::printf("%zu\n", bench::status_bytes(getpid(), "VmHWM"));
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

struct Options {
    std::string out = "bench-results.json";
    int runs = 5;  // in each round
    int rounds = 3;
    int pairs = 50;       // Start/Stop pairs of the program; 0: none
    bool extras = false;  // the script pipeline, thread limits, preparation, soak
    bool memory_reuse = true;
    int soak = 1000;
    int scene_width = 1920;  // the monitor the scene covers (--size WxH)
    int scene_height = 1080;
};

double mb(std::size_t bytes) {
    return static_cast<double>(bytes) / 1048576.0;
}

// Runs `work` on a thread of its own while this, the UI thread, takes its events: the
// desktop's sessions and clicks may need the UI thread (the portal's do).
template <typename Work>
void off_the_ui_thread(Work work) {
    QEventLoop loop;
    std::exception_ptr failed;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failed) {
        std::rethrow_exception(failed);
    }
}

// The program's process now: resident memory, threads, descriptors.
void note_process(std::map<std::string, double>& figures, const std::string& when, pid_t pid) {
    figures["program_rss_mb_" + when] = mb(bench::status_bytes(pid, "VmRSS"));
    figures["program_threads_" + when] = static_cast<double>(testing_support::thread_count(pid));
    figures["program_fds_" + when] = static_cast<double>(testing_support::open_descriptors(pid));
}

// Where the program's resident memory is now, by kind and by mapping.
void note_parts(std::map<std::string, double>& figures, const std::string& prefix, pid_t pid) {
    for (const auto& [part, bytes] : bench::resident_by_mapping(pid)) {
        if (bytes >= 256 * 1024) {
            figures[prefix + part] = mb(bytes);
        }
    }
}

// Waits until the program's worker has ended after Stop (its thread count falls below
// `scanning`), then a moment for what it freed to settle.
void wait_for_worker_end(pid_t pid, std::size_t scanning) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (testing_support::thread_count(pid) >= scanning) {
        if (Clock::now() >= deadline) {
            throw std::runtime_error("the program's worker did not end after Stop");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Waits for the program's next click; a program that stopped clicking ends the run.
void wait_for_click(testing_support::ChildProcess& program) {
    if (!program.wait_for_prefix("Найдено:", std::chrono::seconds(60))) {
        throw std::runtime_error("the program did not click: " + program.error_output());
    }
}

// The real program on this desktop: start to first click, memory while it scans and after
// Stop, after Start/Stop pairs and after output changes.
void measure_program(bench::BenchDesktop& desktop, const Options& options,
                     std::map<std::string, double>& figures, std::vector<std::string>& notes) {
    std::fprintf(stderr, "bench: the program on %s\n", desktop.name().c_str());
    desktop.start_program();
    testing_support::ChildProcess& program = desktop.program();
    const pid_t pid = program.pid();
    note_process(figures, "idle", pid);
    const auto start = desktop.first_start();
    wait_for_click(program);
    figures["start_to_click_s"] = std::chrono::duration<double>(Clock::now() - start).count();
    std::size_t rss_peak = 0;
    for (int i = 0; i < 3; ++i) {
        wait_for_click(program);
        rss_peak = std::max(rss_peak, bench::status_bytes(pid, "VmRSS"));
    }
    note_process(figures, "scanning", pid);
    figures["program_rss_mb_scanning_peak"] = mb(rss_peak);
    figures["program_hwm_mb"] = mb(bench::status_bytes(pid, "VmHWM"));
    note_parts(figures, "program_part_mb_", pid);
    const std::size_t scanning_threads = testing_support::thread_count(pid);
    desktop.press("stop_button");
    wait_for_worker_end(pid, scanning_threads);
    note_process(figures, "stopped", pid);

    if (options.pairs > 0) {
        std::fprintf(stderr, "bench: %d Start/Stop pairs\n", options.pairs);
        for (int i = 0; i < options.pairs; ++i) {
            desktop.press("start_button");
            wait_for_click(program);
            desktop.press("stop_button");
        }
        wait_for_worker_end(pid, scanning_threads);
        note_process(figures, "after_pairs", pid);
        figures["pairs"] = options.pairs;
    }
    desktop.press("start_button");
    wait_for_click(program);
    const std::string changes = desktop.change_outputs();
    if (!changes.empty()) {
        std::fprintf(stderr, "bench: output changes\n");
        wait_for_click(program);
        figures["program_rss_mb_outputs_peak"] = mb(bench::status_bytes(pid, "VmHWM"));
        desktop.press("stop_button");
        wait_for_worker_end(pid, scanning_threads);
        note_process(figures, "after_outputs", pid);
        note_parts(figures, "program_part_after_outputs_mb_", pid);
        notes.push_back(changes);
    } else {
        desktop.press("stop_button");
        wait_for_worker_end(pid, scanning_threads);
    }
    program.drain();
    figures["program_clicks"] = static_cast<double>(
        std::count_if(program.lines().begin(), program.lines().end(),
                      [](const std::string& line) { return line.starts_with("Найдено:"); }));
    desktop.end_program();
}

// One cycle of the program's scan loop without its waits: capture, engine, matching, click.
void one_cycle(scan::ScreenReader& reader, platform::DesktopSession& session,
               testing_support::FakeDesktop& fakes, const std::optional<scan::Region>& region) {
    scan::RunState state;
    state.running = true;
    state.current_worker = 1;
    state.set_search_region(region);
    fakes.clock.on_sleep = [&](double) { state.running = false; };
    scan::find_text(state, 1,
                    scan::ScanFacilities{reader, session.pointer(), session.own_windows(),
                                         fakes.clock, fakes.window, fakes.console});
}

// The program's steps in this process, on a worker thread as the program runs them, against
// the engine's floor in processes of their own. Alternating rounds: noise on a shared
// machine comes in bursts, and so falls on every figure that is compared.
void measure_cycles(const platform::SessionOpener& sessions, const scan::Region& region,
                    const Options& options, std::map<std::string, double>& figures) {
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const auto work_dir =
        std::filesystem::temp_directory_path() / ("glimmertap-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work_dir);
    const std::string screen_file = (work_dir / "screen.png").string();
    const std::string region_file = (work_dir / "region.png").string();
    const std::string script_file = (work_dir / "script.png").string();

    const std::unique_ptr<platform::DesktopSession> session = sessions.open_session();
    platform::ScreenCapture& capture = session->capture();
    scan::Recogniser recogniser;
    const scan::Region screen = capture.screen_area();
    figures["screen_width"] = screen.width;
    figures["screen_height"] = screen.height;
    {
        const scan::Image whole = capture.capture_screen();
        pixWrite(screen_file.c_str(), whole.get(), IFF_PNG);
        const scan::Image part = capture.capture_area(region);
        const scan::Image prepared =
            scan::prepare_region_image(part.get(), scan::Region{0, 0, region.width, region.height});
        pixWrite(region_file.c_str(), prepared.get(), IFF_PNG);
    }
    const scan::Image still = capture.capture_area(region);
    scan::CaptureScreenReader reader(capture, recogniser);
    testing_support::FakeDesktop fakes;  // no waits, posts kept in memory
    std::map<std::string, Samples> samples;
    const int runs = options.runs;
    for (int round = 1; round <= options.rounds; ++round) {
        std::fprintf(stderr, "bench: round %d of %d\n", round, options.rounds);
        samples["capture_screen"].add(measure(runs * 3, [&] { capture.capture_screen(); }));
        samples["capture_region"].add(measure(runs * 5, [&] { capture.capture_area(region); }));
        samples["cycle_screen"].add(
            measure(runs, [&] { one_cycle(reader, *session, fakes, std::nullopt); }));
        samples["floor_screen"].add(floor_with_threads(self, screen_file, runs, 1));
        samples["cycle_region"].add(
            measure(runs, [&] { one_cycle(reader, *session, fakes, region); }));
        samples["floor_region"].add(floor_with_threads(self, region_file, runs * 2, 1));
        if (!options.extras) {
            continue;
        }
        samples["read_screen"].add(
            measure(runs, [&] { scan::read_screen(capture, recogniser, std::nullopt); }));
        for (int threads : {2, 4}) {
            samples["floor_screen_threads_" + std::to_string(threads)].add(
                floor_with_threads(self, screen_file, runs, threads));
        }
        // The script pipeline: capture to a PNG file, the engine's command line with its
        // default threads, its TSV parsed.
        samples["script"].add(measure(std::max(2, runs / 3), [&] {
            const scan::Image whole = capture.capture_screen();
            pixWrite(script_file.c_str(), whole.get(), IFF_PNG);
            const auto result = testing_support::run_command(
                {"tesseract", script_file, "stdout", "-l", "rus", "tsv"},
                {{"OMP_THREAD_LIMIT", std::nullopt}}, std::chrono::minutes(5));
            testing_support::parse_tsv_words(result.output);
        }));
        samples["preparation"].add(measure(runs * 5, [&] {
            scan::prepare_region_image(still.get(),
                                       scan::Region{0, 0, region.width, region.height});
        }));
    }
    for (const auto& [name, gathered] : samples) {
        const Timing timing = gathered.timing();
        figures[name + "_wall_s"] = timing.wall;
        figures[name + "_cpu_s"] = timing.cpu;
        if (gathered.peak_resident > 0) {
            figures[name + "_peak_mb"] = mb(gathered.peak_resident);
        }
    }
    figures["runs"] = runs * options.rounds;
    if (options.extras) {
        std::fprintf(stderr, "bench: %d region cycles of the engine\n", options.soak);
        std::size_t resident_10 = 0;
        for (int i = 1; i <= options.soak; ++i) {
            scan::read_screen(capture, recogniser, region);
            if (i == 10) {
                resident_10 = testing_support::resident_bytes();
            }
        }
        figures["soak_cycles"] = options.soak;
        figures["soak_rss_mb_after_10"] = mb(resident_10);
        figures["soak_rss_mb_at_end"] = mb(testing_support::resident_bytes());
    }
    std::filesystem::remove_all(work_dir);
}

// A 400x200 region around the word, on the screen.
scan::Region region_around(const testing_support::Box& word) {
    return scan::Region{std::max(0, word.centre_x() - 200), std::max(0, word.centre_y() - 100), 400,
                        200};
}

int run_on_this_desktop(int argc, char** argv, const Options& options) {
    if (options.memory_reuse) {
        platform::keep_freed_memory_for_reuse();  // as the program runs
    }
    const platform::DesktopChoice choice = platform::choose_desktop();
    QApplication app(argc, argv);  // the program's reference window, the desktop's session
    std::setlocale(LC_NUMERIC, "C");
    std::unique_ptr<bench::BenchDesktop> desktop;
    switch (choice.kind) {
        case platform::DesktopKind::x11:
            desktop = bench::x11_bench_desktop();
            break;
        case platform::DesktopKind::wlroots:
            desktop = bench::sway_bench_desktop();
            break;
        case platform::DesktopKind::portal:
            desktop = bench::gnome_bench_desktop();
            break;
        default:
            break;
    }
    if (!desktop) {
        std::fprintf(stderr, "scan_bench: no support for this desktop in this build: %s\n",
                     choice.reason.c_str());
        return 1;
    }
    std::map<std::string, double> figures;
    figures["scene_width"] = options.scene_width;
    figures["scene_height"] = options.scene_height;
    std::vector<std::string> notes;
    const testing_support::Box word = desktop->show_scene();
    const scan::Region region = region_around(word);
    measure_program(*desktop, options, figures, notes);
    const std::shared_ptr<platform::Desktop> platform_desktop = platform::load_desktop(choice);
    off_the_ui_thread(
        [&] { measure_cycles(*platform_desktop->sessions(), region, options, figures); });
    bench::RunFigures run{desktop->name(), figures, notes};
    bench::write_run(options.out, run);
    bench::print_runs({run});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--floor") {
        return run_floor(argv[2], std::atoi(argv[3]));
    }
    if (argc >= 3 && std::string(argv[1]) == "--report") {
        std::vector<bench::RunFigures> runs;
        for (int i = 3; i < argc; ++i) {
            runs.push_back(bench::read_run(argv[i]));
        }
        bench::print_runs(runs);
        bench::write_report(argv[2], runs);
        std::printf("\n%s; figures written to %s\n",
                    bench::targets_met(runs) ? "every target met" : "some targets NOT MET",
                    argv[2]);
        return 0;
    }
    // The engine runs here as it runs in the program.
    platform::ensure_engine_thread_limit(argv);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--extras") {
            options.extras = true;
            continue;
        }
        if (option == "--out") {
            options.out = value;
        } else if (option == "--cycles") {
            options.runs = std::atoi(value);
        } else if (option == "--rounds") {
            options.rounds = std::atoi(value);
        } else if (option == "--pairs") {
            options.pairs = std::atoi(value);
        } else if (option == "--soak") {
            options.soak = std::atoi(value);
        } else if (option == "--size") {
            std::sscanf(value, "%dx%d", &options.scene_width, &options.scene_height);
        } else if (option == "--memory-reuse") {
            options.memory_reuse = std::string(value) != "off";
        } else {
            continue;
        }
        ++i;
    }
    return run_on_this_desktop(argc, argv, options);
}
