#include <QTest>
#include <thread>

#include "bench_desktop.h"
#include "support/scenes.h"
#include "support/sway_desktop_driver.h"
#include "support/sway_ipc.h"
#include "window/program_process.h"

namespace bench {
namespace {

// A private headless sway with one output (tests/support/with_sway): the scene tiled over
// the output, the program's window floating above it, as the Wayland tests have them.
class SwayBenchDesktop : public BenchDesktop {
  public:
    std::string name() const override { return "sway"; }
    testing_support::Box show_scene() override {
        const platform::MonitorLayout output = testing_support::sway_monitors().back().layout;
        const std::string title = "scene";
        std::vector<std::string> arguments =
            testing_support::sway_scene_arguments(output.name, output.logical_width, title);
        const std::vector<std::string> document = testing_support::document_scene();
        arguments.insert(arguments.end(), document.begin(), document.end());
        scene_ = std::make_unique<testing_support::SceneProcess>(arguments);
        const qint64 pid = scene_->process().pid();
        testing_support::sway_command(
            QString("[pid=%1 title=\"^scene$\"] floating disable").arg(pid));
        const QRect place = testing_support::sway_scene_place(output.name, output.logical_width);
        if (!QTest::qWaitFor(
                [&] { return testing_support::sway_window_rect(pid, "scene") == place; }, 10000)) {
            throw std::runtime_error("sway did not tile the scene over its output");
        }
        QTest::qWait(300);  // sway tells the new place before the scene has moved there
        output_ = output;
        return scene_->word("Пропустить");
    }
    void start_program() override {
        program_ = std::make_unique<testing_support::ProgramProcess>();
        // The tests' driver does not move windows on sway: sway does, in layout pixels.
        const qint64 pid = program_->process().pid();
        testing_support::sway_place_window(pid, "Glimmertap", program_place);
        const auto moved = [&] {
            const auto rect = testing_support::sway_window_rect(pid, "Glimmertap");
            return rect && rect->topLeft() == program_place;
        };
        // sway tells the new place before the window has moved there: drawn there once shown.
        if (!QTest::qWaitFor(moved, 60000) ||
            !QTest::qWaitFor([&] { return program_->shown(); }, 60000)) {
            throw std::runtime_error("sway did not show the program's window where it was put");
        }
    }
    testing_support::ChildProcess& program() override { return program_->process(); }
    void press(const char* widget) override { program_->press(widget); }
    std::string change_outputs() override {
        const QString name = QString::fromStdString(output_.name);
        const QString mode = QString("%1x%2").arg(output_.pixel_width).arg(output_.pixel_height);
        const QStringList steps{"mode 2560x1440", "scale 2", "mode 1280x720 scale 1",
                                "mode " + mode + " scale 1"};
        for (const QString& step : steps) {
            testing_support::sway_command("output " + name + " " + step);
            std::this_thread::sleep_for(std::chrono::seconds(3));  // cycles at each
        }
        return "sway: 2560x1440, scale 2, 1280x720, back (3 s of scanning each)";
    }
    void end_program() override { program_.reset(); }

  private:
    platform::MonitorLayout output_;
    std::unique_ptr<testing_support::SceneProcess> scene_;
    std::unique_ptr<testing_support::ProgramProcess> program_;
};

}  // namespace

std::unique_ptr<BenchDesktop> sway_bench_desktop() {
    return std::make_unique<SwayBenchDesktop>();
}

}  // namespace bench
