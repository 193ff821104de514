#include "bench_desktop.h"
#include "support/scenes.h"
#include "window/program_process.h"

namespace bench {
namespace {

// A private Xvfb screen (tests/support/with_xvfb): the scene covers it from its top-left
// corner, the program's window lies over it.
class X11BenchDesktop : public BenchDesktop {
  public:
    std::string name() const override { return "X11"; }
    testing_support::Box show_scene() override {
        scene_ = std::make_unique<testing_support::SceneProcess>(testing_support::document_scene());
        return scene_->word("Пропустить");
    }
    void start_program() override {
        program_ = std::make_unique<testing_support::ProgramProcess>();
        program_->move_to(program_place);
    }
    testing_support::ChildProcess& program() override { return program_->process(); }
    void press(const char* widget) override { program_->press(widget); }
    void end_program() override { program_.reset(); }

  private:
    std::unique_ptr<testing_support::SceneProcess> scene_;
    std::unique_ptr<testing_support::ProgramProcess> program_;
};

}  // namespace

std::unique_ptr<BenchDesktop> x11_bench_desktop() {
    return std::make_unique<X11BenchDesktop>();
}

}  // namespace bench
