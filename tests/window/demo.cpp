// A short demonstration for a machine without a desktop, run by scripts/run on a private
// Xvfb display: a window showing "Пропустить", the program started and Start pressed. It
// prints the program's console lines as they come, saves a screenshot after the first
// click, and ends everything it started.
//
//   demo SCREENSHOT.png
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "platform/x11/x11_capture.h"
#include "platform/x11/x11_display.h"
#include "program_process.h"
#include "support/scene_process.h"

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo SCREENSHOT.png\n");
        return 2;
    }
    try {
        testing_support::SceneProcess scene(
            {"--fill", "eef2f7", "--text", "900,300,18,Новая версия готова к установке.", "--text",
             "1100,640,26,Пропустить", "--text", "700,640,26,Отмена"});
        testing_support::ProgramProcess program;
        std::printf("demo: the program is up; pressing \"▶ Запустить\"\n");
        std::fflush(stdout);
        program.press("start_button");

        bool shot = false;
        const auto start = std::chrono::steady_clock::now();
        auto shot_at = start + 60s;
        while (std::chrono::steady_clock::now() - start < 30s) {
            if (const auto line = program.process().read_line(200ms)) {
                std::printf("%s\n", line->c_str());
                std::fflush(stdout);
                if (!shot && line->starts_with("Найдено:")) {
                    shot_at = std::chrono::steady_clock::now() + 500ms;  // labels updated
                }
            }
            if (!shot && std::chrono::steady_clock::now() >= shot_at) {
                platform::X11Display display;
                platform::X11Capture capture(display.get());
                const scan::Image screen = capture.capture_screen();
                if (pixWrite(argv[1], screen.get(), IFF_PNG) != 0) {
                    std::fprintf(stderr, "demo: cannot write %s\n", argv[1]);
                    return 1;
                }
                std::printf("demo: screenshot after the first click saved to %s\n", argv[1]);
                std::fflush(stdout);
                shot = true;
                // One more cycle, then end.
                shot_at = std::chrono::steady_clock::now();
            }
            if (shot && std::chrono::steady_clock::now() - shot_at > 4s) {
                break;
            }
        }
        if (!shot) {
            std::fprintf(stderr, "demo: the program clicked nothing within 30 seconds\n%s",
                         program.process().error_output().c_str());
            return 1;
        }
        std::printf("demo: done; the program and the window are closed\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo: %s\n", error.what());
        return 1;
    }
    return 0;
}
