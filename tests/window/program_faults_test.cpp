// The program binary when things go wrong around it: closed at any moment, parts missing,
// an unusual session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "control_window.h"
#include "program_process.h"
#include "support/private_x_server.h"
#include "support/process_usage.h"
#include "support/scene_process.h"
#include "support/unix_socket.h"
#include "support/waiting.h"

namespace testing_support {
namespace {

const std::vector<std::string> word_scene{"--text", "1100,640,24,Пропустить"};

struct Usage {
    double megabytes = 0;
    std::size_t threads = 0;
    std::size_t descriptors = 0;
};

Usage usage_of(pid_t pid) {
    return Usage{static_cast<double>(resident_bytes(pid)) / (1 << 20), thread_count(pid),
                 open_descriptors(pid)};
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The engine's own "rus" data, where the engine's command line finds it.
std::filesystem::path installed_language_data() {
    for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tessdata"}) {
        const auto data = std::filesystem::path(folder) / "rus.traineddata";
        if (std::filesystem::exists(data)) {
            return data;
        }
    }
    throw std::runtime_error("no rus.traineddata installed");
}

bool has_sanitizer_report(const std::string& error_output) {
    return error_output.find("Sanitizer") != std::string::npos ||
           error_output.find("runtime error") != std::string::npos;
}

TEST(DesktopProgramFaults, CloseAtRandomPointsOfTheCycleEndsAtOnce) {
    SceneProcess scene(word_scene);
    std::mt19937 random(1215);
    // A cycle is about a quarter second of reading, the 2-second pause and the interval.
    std::uniform_int_distribution<int> delay_ms(0, 3200);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ProgramProcess program;
        program.press("start_button");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        const auto asked = std::chrono::steady_clock::now();
        program.request_close();
        const auto code = program.process().wait(patience);
        ASSERT_TRUE(code.has_value()) << "still running";
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
        EXPECT_EQ(*code, 0);
        const std::string errors = program.process().error_output();
        EXPECT_FALSE(has_sanitizer_report(errors)) << errors;
    }
}

TEST(DesktopProgramFaults, MissingLanguageDataShowsTheErrorState) {
    const auto empty = std::filesystem::path(testing::TempDir()) / "empty-tessdata";
    std::filesystem::create_directories(empty);
    SceneProcess scene(word_scene);
    ProgramProcess program({{"TESSDATA_PREFIX", empty.string()}});
    const std::string reason =
        "glimmertap: scanning stopped: the recognition engine cannot load its \"rus\" language "
        "data from '" +
        empty.string() + "'";
    program.press("start_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour));
    EXPECT_THAT(program.process().error_output(), testing::HasSubstr(reason));
    EXPECT_TRUE(scene.presses().empty());
    // Start works again and begins a fresh worker (which fails the same way): the window
    // already shows the error state, the reason comes a second time.
    program.press("start_button");
    EXPECT_TRUE(wait_until([&] { return count_of(program.process().error_output(), reason) == 2; }))
        << program.process().error_output();
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour));
    EXPECT_EQ(program.process().wait(0ms), std::nullopt) << "the program ended";
}

// The engine's "rus" data damaged on disk: 4 KB of noise in the middle of a real file makes the
// engine fail an assertion while it loads the data, which ends its process. The program's
// process goes on: Start ends in the error state with the reason, and again at the next Start.
TEST(DesktopProgramFaults, DamagedLanguageDataShowsTheErrorState) {
    const auto damaged = std::filesystem::path(testing::TempDir()) / "damaged-tessdata";
    std::filesystem::create_directories(damaged);
    const auto data = damaged / "rus.traineddata";
    std::filesystem::copy_file(installed_language_data(), data,
                               std::filesystem::copy_options::overwrite_existing);
    {
        std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
        std::mt19937 random(5000);
        std::string noise(4096, '\0');
        for (char& byte : noise) {
            byte = static_cast<char>(random());
        }
        file.seekp(5000);
        file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    SceneProcess scene(word_scene);
    ProgramProcess program({{"TESSDATA_PREFIX", damaged.string()}});
    const std::string reason =
        "glimmertap: scanning stopped: the recognition engine's \"rus\" language data in '" +
        damaged.string() + "' (TESSDATA_PREFIX) is damaged";
    for (std::size_t start = 1; start <= 2; ++start) {
        SCOPED_TRACE("Start " + std::to_string(start));
        program.press("start_button");
        // (After the first, the window already shows the error state: the reason tells.)
        EXPECT_TRUE(wait_until(
            [&] { return count_of(program.process().error_output(), reason) >= start; }));
        EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour));
        EXPECT_EQ(program.process().wait(0ms), std::nullopt) << "the program ended";
    }
    const std::string errors = program.process().error_output();
    EXPECT_EQ(count_of(errors, reason), 2u) << errors;
    EXPECT_TRUE(scene.presses().empty());
}

// What the session's variables say is checked against what really answers: variables left
// over from another session (a Wayland session that has ended, sudo -E, a nested session)
// do not keep the program from the X display it can reach, and an empty variable is no
// variable at all.
struct SessionCase {
    const char* name;
    // WAYLAND_DISPLAY and XDG_SESSION_TYPE; "@stale" names a socket nobody listens at,
    // "@silent" one where nobody answers.
    std::map<std::string, std::optional<std::string>> environment;
    friend void PrintTo(const SessionCase& session, std::ostream* out) { *out << session.name; }
};

class DesktopProgramSessions : public testing::TestWithParam<SessionCase> {};

TEST_P(DesktopProgramSessions, ProgramScansTheXDisplay) {
    const auto runtime =
        std::filesystem::path(testing::TempDir()) / ("runtime-" + std::string(GetParam().name));
    std::filesystem::remove_all(runtime);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const UnixSocket stale(runtime / "wayland-stale", UnixSocket::closed);
    const UnixSocket silent(runtime / "wayland-silent", UnixSocket::listening_unanswered);
    // The test's own toolkit platform is not the program's to inherit.
    std::map<std::string, std::optional<std::string>> environment{
        {"XDG_RUNTIME_DIR", runtime.string()}, {"QT_QPA_PLATFORM", std::nullopt}};
    for (const auto& [name, value] : GetParam().environment) {
        environment[name] = value == "@stale"    ? std::optional<std::string>("wayland-stale")
                            : value == "@silent" ? std::optional<std::string>("wayland-silent")
                                                 : value;
    }
    SceneProcess scene(word_scene);
    ProgramProcess program(environment);
    program.press("start_button");
    EXPECT_EQ(scene.presses(1, patience).size(), 1u) << program.process().error_output();
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: работает", green_colour));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopProgramSessions,
    testing::Values(
        SessionCase{"stale_wayland_socket",
                    {{"WAYLAND_DISPLAY", "@stale"}, {"XDG_SESSION_TYPE", "wayland"}}},
        SessionCase{"silent_wayland_socket", {{"WAYLAND_DISPLAY", "@silent"}}},
        SessionCase{"wayland_session_type_without_socket",
                    {{"WAYLAND_DISPLAY", std::nullopt}, {"XDG_SESSION_TYPE", "wayland"}}},
        SessionCase{"empty_wayland_display", {{"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", ""}}},
        SessionCase{"toolkit_platform_xcb_asked",
                    {{"WAYLAND_DISPLAY", "@stale"}, {"QT_QPA_PLATFORM", "xcb"}}},
        SessionCase{"toolkit_platform_list_asked", {{"QT_QPA_PLATFORM", "wayland;xcb"}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Start and Stop pressed as fast as a hand can, and workers stopped in the middle of an
// endless wait: none of them can click again, so none keeps its thread, its connection to
// the display or its engine. Once their threads have ended (each gives back its freed memory
// as it ends), the program holds what ordinary scanning runs left. (After the first run alone
// the allocator may have returned more to the system than it does after later ones: the
// second run's figure is the one that later runs keep.)
TEST(DesktopProgramFaults, StormsAndLongWaitsLeaveWhatOneRunLeaves) {
    SceneProcess scene(word_scene);
    ProgramProcess program;
    const pid_t pid = program.process().pid();
    // The threads begun since `before` have ended: the workers of the Starts since then.
    auto workers_ended = [&](const std::set<pid_t>& before) {
        const std::set<pid_t> workers = threads_begun_since(pid, before);
        return QTest::qWaitFor([&] { return threads_ended(pid, workers); }, patience_ms);
    };
    for (int run = 0; run < 2; ++run) {
        const std::set<pid_t> before = thread_ids(pid);
        program.press("start_button");
        ASSERT_TRUE(program.process().wait_for_prefix("Найдено:", patience))
            << program.process().error_output();
        program.press("stop_button");
        ASSERT_TRUE(workers_ended(before)) << "run " << run << ": the worker did not end";
    }
    const Usage one_run = usage_of(pid);

    std::set<pid_t> before = thread_ids(pid);
    auto expect_as_one_run = [&](const char* what) {
        // The program takes the clicks in order: once it has taken this one, it has begun
        // every worker the clicks before asked for.
        program.press("reset_button");
        ASSERT_TRUE(program.process().wait_for_line(
            [](const std::string& line) { return line == "Счётчик сброшен"; }, patience))
            << what;
        ASSERT_TRUE(workers_ended(before)) << what << ": a worker did not end";
        before = thread_ids(pid);
        const Usage now = usage_of(pid);
        std::printf("%s: %.1f MB (one run %.1f MB), %zu threads (%zu), %zu descriptors (%zu)\n",
                    what, now.megabytes, one_run.megabytes, now.threads, one_run.threads,
                    now.descriptors, one_run.descriptors);
        ASSERT_EQ(program.process().wait(0ms), std::nullopt)
            << what << ": the program ended: " << program.process().error_output();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // (A sanitizer's own bookkeeping of freed memory would be measured.)
        EXPECT_LE(now.megabytes, one_run.megabytes + 15) << what;
#endif
        EXPECT_EQ(now.threads, one_run.threads) << what;
        EXPECT_EQ(now.descriptors, one_run.descriptors) << what;
    };
    for (int pair = 0; pair < 20; ++pair) {
        program.press("start_button");
        program.press("stop_button");
    }
    expect_as_one_run("after 20 Start/Stop pairs");

    program.type_into("interval_entry", "1e308");
    for (int pair = 0; pair < 10; ++pair) {
        program.press("start_button");
        ASSERT_TRUE(program.process().wait_for_prefix("Найдено:", patience));
        program.press("stop_button");
    }
    expect_as_one_run("after 10 stops in an endless wait");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: остановлена", red_colour));
}

// The display goes away while the program scans, at any point of the cycle: the toolkit
// ends the process, and the worker, busy with its own connection, must not end it a second
// time from its thread. The program ends once, with status 1 and a message.
TEST(DesktopProgramFaults, DisplayThatGoesAwayEndsTheProgramOnce) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delay_ms(0, 1500);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PrivateXServer server;
        std::optional<ProgramProcess> program;
        {
            const ScopedDisplay on(server.display());
            SceneProcess scene(word_scene);
            program.emplace();
            // Nothing to find and no pause: the worker reads the screen all the time.
            program->type_into("search_entry", "qqqq");
            program->type_into("interval_entry", "0.01");
            program->press("start_button");
            ASSERT_TRUE(program->wait_for_label("status_label", "Статус: работает", green_colour));
            // Then at a random point of the scanning.
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
            server.kill();
        }
        const auto code = program->process().wait(patience);
        ASSERT_TRUE(code.has_value()) << "still running";
        const std::string errors = program->process().error_output();
        EXPECT_EQ(*code, 1) << errors;
        EXPECT_EQ(count_of(errors, "glimmertap: the connection to the display was lost"), 1u)
            << errors;
        EXPECT_FALSE(has_sanitizer_report(errors)) << errors;
    }
}

// Standard streams closed, or a pipe whose reader stopped: the program still shows its
// window, scans and clicks, and can be closed.
struct StreamCase {
    const char* name;
    const char* shell;  // runs the program, given as $0
    std::map<std::string, std::optional<std::string>> environment;
    friend void PrintTo(const StreamCase& streams, std::ostream* out) { *out << streams.name; }
};

class DesktopProgramStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(DesktopProgramStreams, ProgramScansAndCloses) {
    SceneProcess scene(word_scene);
    ProgramProcess program(GetParam().environment, Launcher({"/bin/sh", "-c", GetParam().shell}));
    program.press("start_button");
    // Three finds: the console line of the first goes through a pipe that then breaks.
    EXPECT_EQ(scene.presses(3, 20s).size(), 3u) << program.process().error_output();
    EXPECT_TRUE(program.wait_for_label("count_label", "Кликов: 3"));
    program.request_close();
    const auto code = program.process().wait(patience);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 0) << program.process().error_output();
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopProgramStreams,
                         testing::Values(StreamCase{"output_closed", "exec \"$0\" >&-", {}},
                                         StreamCase{"error_closed_without_runtime_folder",
                                                    "exec \"$0\" 2>&-",
                                                    {{"XDG_RUNTIME_DIR", std::nullopt}}},
                                         StreamCase{
                                             "output_read_for_one_line", "\"$0\" | head -n 1", {}}),
                         [](const auto& test) { return std::string(test.param.name); });

// No display at all, or one that is not there, or a toolkit platform asked for that the
// program cannot work on: a plain reason and status 1, never an abort.
struct NoDisplayCase {
    const char* name;
    std::map<std::string, std::optional<std::string>> environment;
    const char* error;  // how standard error begins
    friend void PrintTo(const NoDisplayCase& no_display, std::ostream* out) {
        *out << no_display.name;
    }
};

class DesktopProgramWithoutDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(DesktopProgramWithoutDisplay, IsAPlainError) {
    std::map<std::string, std::optional<std::string>> environment{
        {"WAYLAND_DISPLAY", std::nullopt},
        {"XDG_SESSION_TYPE", std::nullopt},
        {"QT_QPA_PLATFORM", std::nullopt}};
    for (const auto& [name, value] : GetParam().environment) {
        environment[name] = value;
    }
    const auto result = run_command({GLIMMERTAP_PROGRAM}, environment, 30s);
    EXPECT_EQ(result.exit_code, 1) << result.error;
    EXPECT_THAT(result.error, testing::StartsWith(GetParam().error));
    EXPECT_EQ(count_of(result.error, "\n"), 1u) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopProgramWithoutDisplay,
    testing::Values(
        NoDisplayCase{"display_unset",
                      {{"DISPLAY", std::nullopt}},
                      "glimmertap: no display could be opened: no X display (DISPLAY is not set)"},
        NoDisplayCase{"display_empty", {{"DISPLAY", ""}}, "glimmertap: no display could be opened"},
        NoDisplayCase{"display_gone",
                      {{"DISPLAY", ":9999"}},
                      "glimmertap: no display could be opened: no X display ':9999'"},
        NoDisplayCase{"wayland_display_empty",
                      {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", ""}},
                      "glimmertap: no display could be opened"},
        NoDisplayCase{"wayland_gone_and_no_display",
                      {{"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", "wayland-glimmertap-gone"},
                       {"XDG_SESSION_TYPE", "wayland"}},
                      "glimmertap: no display could be opened: no Wayland compositor answers at "
                      "'wayland-glimmertap-gone'; no X display"},
        NoDisplayCase{"wayland_asked_on_x11",
                      {{"QT_QPA_PLATFORM", "wayland"}},
                      "glimmertap: no display could be opened as QT_QPA_PLATFORM=wayland asks: "
                      "no Wayland compositor answers"},
        NoDisplayCase{"offscreen_asked",
                      {{"QT_QPA_PLATFORM", "offscreen"}},
                      "glimmertap: QT_QPA_PLATFORM=offscreen is not a desktop this program can "
                      "read and click on"}),
    [](const auto& test) { return std::string(test.param.name); });

// Run on a display without MIT-SHM: plain XGetImage serves, and scanning works.
TEST(DesktopProgramWithoutShm, StillFindsAndClicks) {
    SceneProcess scene(word_scene);
    ProgramProcess program;
    program.press("start_button");
    ASSERT_TRUE(program.process().wait_for_prefix("Найдено:", 20s))
        << program.process().error_output();
    EXPECT_EQ(scene.presses(1, patience).size(), 1u);
}

}  // namespace
}  // namespace testing_support
