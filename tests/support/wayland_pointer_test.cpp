// The virtual pointer of the Wayland desktop tests, against windows of this process on a
// private headless sway (tests/support/with_sway), which the suite runs on with one
// output, two side by side, one at scale 2, and a scale 1 and a scale 2 one together.
// Positions given to the pointer are layout coordinates: a window sway shows at P
// receives a press at P + d as d, fractions of a logical pixel included.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "support/sway_ipc.h"
#include "support/waiting.h"
#include "support/wayland_pointer.h"

// Readable points and boxes in failures.
void PrintTo(const QPointF& p, std::ostream* out) {
    *out << "(" << p.x() << ", " << p.y() << ")";
}
void PrintTo(const QRectF& r, std::ostream* out) {
    *out << "(" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace {

using testing_support::patience_ms;
using testing_support::sway_place_window;
using testing_support::sway_window_rect;
using testing_support::WaylandPointer;

struct Event {
    QEvent::Type type;
    QPointF at;  // in the window, logical pixels
};

// A window that keeps the primary-button presses, releases and drags it receives.
class Recorder : public QRasterWindow {
  public:
    // Titles name windows to sway: each gets a number of its own, since sway may still
    // show a window of an earlier test under the same name for a moment.
    explicit Recorder(const QString& name) {
        static int windows = 0;
        setTitle(QString("%1 %2").arg(name).arg(++windows));
    }

    std::vector<Event> events;
    std::optional<QPointF> hover;  // where the pointer last moved without a button

    std::size_t count(QEvent::Type type) const {
        return std::count_if(events.begin(), events.end(),
                             [type](const Event& e) { return e.type == type; });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
    }
    void mousePressEvent(QMouseEvent* e) override { keep(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { keep(e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) {
            keep(e);
        } else {
            hover = e->position();
        }
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::Enter) {
            hover = static_cast<QEnterEvent*>(e)->position();
        }
        return QRasterWindow::event(e);
    }

  private:
    void keep(QMouseEvent* e) {
        if (e->button() == Qt::LeftButton || e->buttons() & Qt::LeftButton) {
            events.push_back({e->type(), e->position()});
        }
    }
};

// Waits until sway shows the window where `expected` says (any place when empty).
::testing::AssertionResult shown(const Recorder& window, std::optional<QRect> expected = {}) {
    std::optional<QRect> rect;
    const bool ok = QTest::qWaitFor(
        [&] {
            rect = sway_window_rect(QCoreApplication::applicationPid(), window.title());
            return rect && (!expected || *rect == *expected);
        },
        patience_ms);
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << window.title().toStdString();
    if (!rect) {
        return failure << " is not on screen";
    }
    return failure << " is at " << rect->x() << "," << rect->y() << " " << rect->width() << "x"
                   << rect->height();
}

class WaylandPointerTest : public testing::Test {
  protected:
    // A window of `size` whose top left corner sway puts at `at`.
    std::unique_ptr<Recorder> placed_window(const QString& name, QPoint at,
                                            QSize size = {400, 300}) {
        auto window = std::make_unique<Recorder>(name);
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(shown(*window));
        sway_place_window(QCoreApplication::applicationPid(), window->title(), at);
        EXPECT_TRUE(shown(*window, QRect(at, size)));
        // sway reports the new place at once but moves the window only when the client
        // has answered; the window is there when the pointer finds it there.
        const QPointF probe(1, 1);
        pointer.move(at + probe);
        EXPECT_TRUE(wait_for([&] { return window->hover == probe; }))
            << "the window is not where sway says";
        return window;
    }

    static bool wait_for(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, patience_ms);
    }

    WaylandPointer pointer{[] { QCoreApplication::processEvents(); }};
};

// Where each output is, as the toolkit sees it; the pointer's layout is around all.
TEST_F(WaylandPointerTest, LayoutIsTheBoxAroundTheScreens) {
    QRect screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens = screens.united(screen->geometry());
    }
    EXPECT_EQ(pointer.layout(), QRectF(screens));
}

struct ClickCase {
    const char* name;
    QPointF offset;  // from the window's top left corner
};

class ClickOnEachScreen : public WaylandPointerTest,
                          public testing::WithParamInterface<ClickCase> {};

// A window near the top left corner of each output: the click lands at the offset given,
// exactly, whatever the output's place and scale.
TEST_P(ClickOnEachScreen, ArrivesWhereItWasAimed) {
    const ClickCase& c = GetParam();
    for (QScreen* screen : QGuiApplication::screens()) {
        SCOPED_TRACE(screen->name().toStdString());
        const QPoint corner = screen->geometry().topLeft() + QPoint(50, 40);
        auto window = placed_window("click " + screen->name(), corner);
        pointer.click(corner + c.offset);
        ASSERT_TRUE(wait_for([&] { return window->count(QEvent::MouseButtonRelease) == 1; }));
        ASSERT_EQ(window->events.size(), 2u);
        EXPECT_EQ(window->events[0].type, QEvent::MouseButtonPress);
        EXPECT_EQ(window->events[0].at, c.offset);
        EXPECT_EQ(window->events[1].at, c.offset);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ClickOnEachScreen,
    testing::Values(ClickCase{"TopLeftPixel", {0, 0}}, ClickCase{"BottomRightPixel", {399, 299}},
                    ClickCase{"Inside", {123, 45}},
                    // Halves reach each screen pixel at scale 2; quarters are finer still.
                    ClickCase{"HalfPixel", {200.5, 150.5}},
                    ClickCase{"QuarterPixel", {10.25, 20.75}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(WaylandPointerTest, DragPressesMovesAndReleases) {
    const QPoint corner = QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(60, 70);
    auto window = placed_window("drag", corner);
    const QPoint from(300, 200), to(20, 40);
    pointer.drag(corner + from, corner + to);
    ASSERT_TRUE(wait_for([&] { return window->count(QEvent::MouseButtonRelease) == 1; }));
    ASSERT_GE(window->events.size(), 3u);
    EXPECT_EQ(window->events.front().type, QEvent::MouseButtonPress);
    EXPECT_EQ(window->events.front().at, QPointF(from));
    EXPECT_EQ(window->events.back().type, QEvent::MouseButtonRelease);
    EXPECT_EQ(window->events.back().at, QPointF(to));
    EXPECT_GE(window->count(QEvent::MouseMove), 1u);
    // Up and to the left all the way.
    for (std::size_t i = 1; i < window->events.size(); ++i) {
        EXPECT_LE(window->events[i].at.x(), window->events[i - 1].at.x());
        EXPECT_LE(window->events[i].at.y(), window->events[i - 1].at.y());
    }
}

// A full-screen window on each output covers it exactly: its corners are the output's.
TEST_F(WaylandPointerTest, FullScreenWindowsCoverTheirScreens) {
    std::vector<std::unique_ptr<Recorder>> windows;
    for (QScreen* screen : QGuiApplication::screens()) {
        auto& window = windows.emplace_back(std::make_unique<Recorder>("full " + screen->name()));
        // The toolkit names the output to fill after the window's geometry: with
        // setScreen alone, every window would fill the first output.
        window->setScreen(screen);
        window->setGeometry(screen->geometry());
        window->showFullScreen();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(shown(*window, screen->geometry()));
        QTRY_COMPARE(window->size(), screen->geometry().size());
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QRect screen = QGuiApplication::screens()[static_cast<int>(i)]->geometry();
        SCOPED_TRACE(windows[i]->title().toStdString());
        pointer.click(screen.topLeft());
        pointer.click(screen.bottomRight());
        ASSERT_TRUE(wait_for([&] { return windows[i]->count(QEvent::MouseButtonRelease) == 2; }));
        EXPECT_EQ(windows[i]->events.front().at, QPointF(0, 0));
        EXPECT_EQ(windows[i]->events.back().at, QPointF(screen.width() - 1, screen.height() - 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
