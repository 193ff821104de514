#include <QFile>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "bench_desktop.h"
#include "full_screen_scene.h"
#include "mutter_program.h"
#include "support/scenes.h"
#include "test_seat.h"

namespace bench {
namespace {

// What the test portal answers the program's next Start (see gnome/consent.h).
void set_consent(const char* word) {
    QFile consent(qEnvironmentVariable("GLIMMERTAP_TEST_PORTAL_CONSENT"));
    if (consent.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        consent.write(word);
    }
}

// Whether the test portal has been asked to start a session: the user has the question.
bool question_asked() {
    QFile log(qEnvironmentVariable("GLIMMERTAP_SESSION_LOGS") + QStringLiteral("/test-portal.log"));
    return log.open(QIODevice::ReadOnly) && log.readAll().contains("starts; parent window");
}

// A private headless GNOME compositor with the test portal (tests/support/with_mutter) and
// two monitors, as the GNOME tests have them: the program's window on the first, the scene
// full screen on the second. A full screen window would cover the program's window on one
// monitor once the program's click gave it the focus.
class GnomeBenchDesktop : public BenchDesktop {
  public:
    std::string name() const override { return "GNOME"; }
    testing_support::Box show_scene() override {
        // On white, which is how the seat sees that the scene covers its monitor.
        std::vector<std::string> document = testing_support::document_scene();
        document.erase(std::find(document.begin(), document.end(), "--fill"),
                       std::find(document.begin(), document.end(), "--fill") + 2);
        scene_ = std::make_unique<FullScreenScene>(seat_, 1, document);
        return scene_->word("Пропустить");
    }
    void start_program() override {
        const scan::Region home = seat_.monitors().at(0).area;
        seat_.move(QPoint(home.x + home.width / 2, home.y + home.height / 2));
        program_ = std::make_unique<MutterProgram>(seat_);
    }
    testing_support::ChildProcess& program() override { return program_->process(); }
    void press(const char* widget) override { program_->press(widget); }
    std::chrono::steady_clock::time_point first_start() override {
        // The user is asked at the first Start: the time counts from the answer.
        set_consent("hold");
        press("start_button");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!question_asked()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                throw std::runtime_error("the program did not ask the portal for a session");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto now = std::chrono::steady_clock::now();
        set_consent("grant");
        return now;
    }
    // No output changes: mutter ends every remote desktop and screen cast session when its
    // monitors change (the seat's own too), so the program's session ends and its next
    // Start asks the user again.
    void end_program() override { program_.reset(); }

  private:
    TestSeat seat_;
    std::unique_ptr<FullScreenScene> scene_;
    std::unique_ptr<MutterProgram> program_;
};

}  // namespace

std::unique_ptr<BenchDesktop> gnome_bench_desktop() {
    return std::make_unique<GnomeBenchDesktop>();
}

}  // namespace bench
