// The program on GNOME as a user runs it: the real binary, engine, portal frontend, mutter
// and PipeWire (tests/support/with_mutter, two monitors side by side). The test portal
// backend stands in for the desktop's consent dialog, the one step a test cannot click: it
// grants or refuses as the test says. The program's window is on the first monitor, a scene
// full screen on the second; the test sees and clicks through a mutter session of its own.
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <set>

#include "control_window.h"
#include "foreign_handle.h"
#include "full_screen_scene.h"
#include "mutter_program.h"
#include "support/found_line.h"
#include "support/process_usage.h"
#include "support/waiting.h"
#include "test_seat.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;

using testing_support::count_found;
using testing_support::FoundLine;
using testing_support::parse_found;
using testing_support::patience;
using testing_support::patience_ms;

// The ids of PipeWire's nodes of a media class (and name, if given), as the whole graph
// shows them.
std::set<quint32> pipewire_nodes(const QString& media_class, const QString& name = {}) {
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), {});
    std::set<quint32> ids;
    if (!dump.waitForFinished(patience_ms)) {
        ADD_FAILURE() << "pw-dump did not finish";
        return ids;
    }
    for (const auto& object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
        const QJsonObject props =
            object[QStringLiteral("info")][QStringLiteral("props")].toObject();
        if (props[QStringLiteral("media.class")].toString() == media_class &&
            (name.isEmpty() || props[QStringLiteral("node.name")].toString() == name)) {
            ids.insert(static_cast<quint32>(object[QStringLiteral("id")].toInt()));
        }
    }
    return ids;
}

// What the test portal backend has written to its log so far.
QString portal_log() {
    QFile log(qEnvironmentVariable("GLIMMERTAP_SESSION_LOGS") + QStringLiteral("/test-portal.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// How many remote desktop sessions the test portal backend has been asked to create.
int sessions_asked() {
    return static_cast<int>(
        portal_log().count(QStringLiteral("test portal: remote desktop session")));
}

// The parent windows the test portal backend was given with each Start, in order.
QStringList parent_windows() {
    QStringList windows;
    const QRegularExpression line(QStringLiteral("starts; parent window: ([^\n]*)"));
    for (auto found = line.globalMatch(portal_log()); found.hasNext();) {
        windows.append(found.next().captured(1));
    }
    return windows;
}

// What the test portal answers the next Start with (see gnome/consent.h).
void set_consent(const char* word) {
    QFile consent(qEnvironmentVariable("GLIMMERTAP_TEST_PORTAL_CONSENT"));
    ASSERT_TRUE(consent.open(QIODevice::WriteOnly | QIODevice::Truncate));
    consent.write(word);
}

// Kills the process that owns a name on the session bus, and waits until it has left.
void kill_bus_name(const QString& name) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const auto pid = bus->servicePid(name);
    ASSERT_TRUE(pid.isValid()) << name.toStdString() << " has no owner";
    ASSERT_EQ(::kill(static_cast<pid_t>(pid.value()), SIGKILL), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !bus->isServiceRegistered(name).value(); }, patience_ms));
}

class ProgramOnGnome : public testing::Test {
  protected:
    void SetUp() override {
        const std::vector<platform::GridMonitor> monitors = seat.monitors();
        ASSERT_EQ(monitors.size(), 2u) << "with_mutter --monitors gives two";
        // A new window opens on the monitor with the pointer.
        const scan::Region& home = monitors.at(program_monitor()).area;
        seat.move(QPoint(home.x + home.width / 2, home.y + home.height / 2));
        program = std::make_unique<MutterProgram>(seat);
        scene = std::make_unique<FullScreenScene>(seat, scene_screen(), scene_words());
        ASSERT_FALSE(program->window().intersects(
            QRect(scene->monitor().area.x, scene->monitor().area.y, scene->monitor().area.width,
                  scene->monitor().area.height)))
            << "the program's window opened on the scene's monitor";
        const std::vector<quint32> nodes = seat.nodes();
        seat_nodes = std::set<quint32>(nodes.begin(), nodes.end());
    }

    void TearDown() override { set_consent("grant"); }

    // The monitor of the program's window (the seat's), and the toolkit's screen of the
    // scene: the other one.
    virtual std::size_t program_monitor() const { return 0; }
    virtual int scene_screen() const { return 1; }

    virtual std::vector<std::string> scene_words() const {
        return {"--text", "300,200,24,Отмена", "--text", "600,500,24,Пропустить"};
    }

    // The program's next click, once the scene has it: the test's own pointer must not
    // move before the program's press has landed.
    FoundLine next_click(std::chrono::milliseconds timeout = patience) {
        const std::size_t pressed = scene->presses().size();
        const auto line = program->process().wait_for_prefix("Найдено:", timeout);
        if (!line) {
            ADD_FAILURE() << "no click; standard error: " << program->process().error_output();
            return {};
        }
        const auto found = parse_found(*line);
        EXPECT_TRUE(found.has_value()) << *line;
        EXPECT_EQ(scene->presses(pressed + 1, patience).size(), pressed + 1)
            << "the scene saw no press for " << *line;
        return found.value_or(FoundLine{});
    }

    // Waits for the error state, whose reason is on standard error too.
    void expect_stopped_with(const std::string& reason, std::chrono::milliseconds timeout) {
        EXPECT_TRUE(program->wait_for_label("status_label", "Статус: ошибка", red_colour, timeout));
        const std::string error = program->process().error_output();
        EXPECT_NE(error.find("glimmertap: scanning stopped: " + reason), std::string::npos)
            << error;
    }

    // The screen casts of the program's session: mutter's streams that are not the seat's.
    std::set<quint32> program_streams() {
        std::set<quint32> streams;
        for (const quint32 node : pipewire_nodes(QStringLiteral("Stream/Output/Video"))) {
            if (!seat_nodes.contains(node)) {
                streams.insert(node);
            }
        }
        return streams;
    }

    TestSeat seat;
    std::unique_ptr<MutterProgram> program;
    std::unique_ptr<FullScreenScene> scene;
    std::set<quint32> seat_nodes;
};

TEST_F(ProgramOnGnome, ClicksTheWordsCentreOnAnotherMonitor) {
    EXPECT_TRUE(program->label_shows("status_label", "Статус: остановлена", red_colour));
    program->press("start_button");
    const FoundLine found = next_click();
    // The count first: it shows 1 only until the next click, a pause and an interval later.
    EXPECT_TRUE(program->wait_for_label("count_label", "Кликов: 1"));
    EXPECT_EQ(found.text, "пропустить");
    const auto presses = scene->presses();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], (scan::ScreenPoint{found.x, found.y}));
    const testing_support::Box word = scene->word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);
    EXPECT_TRUE(program->wait_for_label("status_label", "Статус: работает", green_colour));
    EXPECT_TRUE(program->wait_for_label("text_label", "Текст: пропустить"));
    EXPECT_TRUE(program->wait_for_label(
        "position_label", QString("Координаты: X=%1, Y=%2").arg(found.x).arg(found.y)));

    // The program's window shows the word too, in its entry: the next click still goes to
    // the scene.
    const FoundLine second = next_click();
    EXPECT_EQ(second.x, found.x);
    EXPECT_EQ(second.y, found.y);
    EXPECT_EQ(scene->presses().size(), 2u);
    EXPECT_TRUE(program->wait_for_label("count_label", "Кликов: 2"));
}

// The desktop's dialog belongs to the program's window: the portal is given the handle that
// the compositor exported for it.
TEST_F(ProgramOnGnome, TheDesktopsDialogBelongsToTheProgramsWindow) {
    const qsizetype before = parent_windows().size();
    program->press("start_button");
    next_click();
    const QStringList windows = parent_windows();
    ASSERT_EQ(windows.size(), before + 1);
    const QString parent = windows.constLast();
    ASSERT_TRUE(parent.startsWith(QLatin1String("wayland:"))) << parent.toStdString();
    EXPECT_TRUE(compositor_knows_handle(parent.mid(8)))
        << parent.toStdString() << " names no window of the compositor";
    EXPECT_FALSE(compositor_knows_handle(parent.mid(8) + QStringLiteral("0")))
        << "a handle that names nothing passes too";
}

// Started as a child of this test, outside any unit of its own (as from a plain shell), the
// program is known to the portal by its id all the same, and the desktop's dialog names it:
// the systemd user manager moved it into a scope named for it.
TEST_F(ProgramOnGnome, ThePortalKnowsTheProgramByItsIdHoweverItWasStarted) {
    if (!qEnvironmentVariableIsSet("GLIMMERTAP_USER_MANAGER")) {
        GTEST_SKIP() << "no systemd user manager in this session (with_mutter --user-manager)";
    }
    program->press("start_button");
    next_click();
    const QString log = portal_log();
    const qsizetype last = log.lastIndexOf(QStringLiteral("test portal: remote desktop session"));
    ASSERT_GE(last, 0);
    const QString line = log.mid(last, log.indexOf(QLatin1Char('\n'), last) - last);
    EXPECT_TRUE(line.endsWith(QStringLiteral("for \"io.github.glimmertap.Glimmertap\"")))
        << line.toStdString();
}

TEST_F(ProgramOnGnome, StopKeepsTheSessionAndTheNextStartAsksNoMore) {
    const int asked = sessions_asked();
    const pid_t pid = program->process().pid();
    program->press("start_button");
    next_click();
    const std::set<quint32> streams = program_streams();
    EXPECT_EQ(streams.size(), 2u) << "a stream per monitor";
    const std::size_t threads = testing_support::thread_count(pid);
    program->press("stop_button");
    EXPECT_TRUE(program->wait_for_label("status_label", "Статус: остановлена", red_colour));
    // A cycle under way still finishes with its click; then the worker ends, and nothing
    // clicks after it: every click it made reaches the scene, and no other.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return testing_support::thread_count(pid) < threads; }, patience_ms))
        << "the worker did not end";
    program->process().drain();
    const std::size_t clicks = count_found(program->process().lines());
    EXPECT_LE(clicks, 2u);
    EXPECT_EQ(scene->presses(clicks, patience).size(), clicks);
    // The session stays for the rest of the run: the user is asked once.
    EXPECT_EQ(program_streams(), streams);

    program->press("start_button");
    next_click();
    EXPECT_EQ(scene->presses().size(), clicks + 1);
    EXPECT_EQ(sessions_asked(), asked + 1);
}

TEST_F(ProgramOnGnome, ClosingEndsTheSessionAndItsStreams) {
    // Calls of the portal's Session.Close: only a client makes them (the frontend closes a
    // vanished client's sessions itself, at the backend), so one seen is the program's own.
    ChildProcess closes({"dbus-monitor", "--session",
                         "type='method_call',interface='org.freedesktop.portal.Session',"
                         "member='Close'"});
    ASSERT_TRUE(closes.wait_for_line(
        [](const std::string& line) { return line.find("NameAcquired") != std::string::npos; },
        patience));
    program->press("start_button");
    next_click();
    EXPECT_EQ(program_streams().size(), 2u);
    EXPECT_EQ(
        pipewire_nodes(QStringLiteral("Stream/Input/Video"), QStringLiteral("glimmertap-screen"))
            .size(),
        2u)
        << "the program reads a stream per monitor";

    program->close();
    EXPECT_EQ(program->process().wait(patience), 0) << program->process().error_output();
    EXPECT_TRUE(closes.wait_for_line(
        [](const std::string& line) {
            return line.find("/org/freedesktop/portal/desktop/session/") != std::string::npos &&
                   line.find("member=Close") != std::string::npos;
        },
        patience))
        << "the program did not close its portal session";
    EXPECT_TRUE(QTest::qWaitFor([&] { return program_streams().empty(); }, patience_ms));
    EXPECT_TRUE(
        pipewire_nodes(QStringLiteral("Stream/Input/Video"), QStringLiteral("glimmertap-screen"))
            .empty())
        << "a capture stream of the program outlived it";
}

TEST_F(ProgramOnGnome, RefusedConsentShowsTheErrorAndStartAsksAgain) {
    const int asked = sessions_asked();
    set_consent("cancel");
    program->press("start_button");
    expect_stopped_with("screen sharing was not allowed", patience);
    // The window tells it in Russian, like everything it shows.
    const std::string shown = program->tooltip("status_label");
    for (const char* word : {"разрешён", "спросит"}) {
        EXPECT_NE(shown.find(word), std::string::npos) << shown;
    }
    EXPECT_TRUE(program_streams().empty());
    EXPECT_TRUE(scene->presses().empty());

    set_consent("grant");
    program->press("start_button");
    next_click();
    EXPECT_EQ(scene->presses().size(), 1u);
    EXPECT_EQ(sessions_asked(), asked + 2);
}

// GNOME's dialog grants the screen without the pointer unless the user switches on remote
// interaction, which starts off. The program cannot click then: it says what to switch on, in
// Russian in the window and in English on standard error, closes that session, and the next
// Start asks again.
TEST_F(ProgramOnGnome, AGrantWithoutThePointerSaysWhatToSwitchOnAndStartAsksAgain) {
    const int asked = sessions_asked();
    set_consent("screen-only");
    program->press("start_button");
    expect_stopped_with("the desktop shared the screen without the pointer", patience);
    EXPECT_NE(program->process().error_output().find("switch on \"Allow Remote Interaction\""),
              std::string::npos);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program_streams().empty(); }, patience_ms))
        << "the session without the pointer was not closed";
    const std::string shown = program->tooltip("status_label");
    for (const char* word : {"включите", "взаимодействие"}) {
        EXPECT_NE(shown.find(word), std::string::npos) << shown;
    }
    EXPECT_TRUE(scene->presses().empty());

    set_consent("grant");
    program->press("start_button");
    next_click();
    EXPECT_EQ(sessions_asked(), asked + 2);
}

// The scene on a monitor at scale 2 in GNOME's default layout (with_mutter --scales 2,1):
// the stream's size is the monitor's pixels, the toolkit's window counts units of two of
// them. The word is read in the frame's pixels and clicked in them, exactly where the scene
// sees the click. The program's window stays on the other monitor, at scale 1.
class ProgramOnGnomeAtScale2 : public ProgramOnGnome {
  protected:
    std::size_t program_monitor() const override { return 1; }
    int scene_screen() const override { return 0; }
    // Within the part of the screen's stated size that the window covers.
    std::vector<std::string> scene_words() const override {
        return {"--text", "450,300,24,Пропустить"};
    }
};

TEST_F(ProgramOnGnomeAtScale2, ClicksTheWordsCentreInTheFramesPixels) {
    ASSERT_EQ(scene->monitor().area.width, 1920) << "with_mutter --scales 2,1";

    program->press("start_button");
    const FoundLine found = next_click();
    EXPECT_EQ(scene->presses().at(0), (scan::ScreenPoint{found.x, found.y}));
    const testing_support::Box word = scene->word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);
}

// The scene on the first monitor, the program's window on the second. A portal that takes a
// click within a stream from the corner of the last stream it started (KDE's, with_mutter
// --portal-like kde) is reached back to the first monitor all the same.
class ProgramBesideTheSceneOnTheFirstMonitor : public ProgramOnGnome {
  protected:
    std::size_t program_monitor() const override { return 1; }
    int scene_screen() const override { return 0; }
};

TEST_F(ProgramBesideTheSceneOnTheFirstMonitor, ClicksTheWordsCentre) {
    program->press("start_button");
    const FoundLine found = next_click();
    EXPECT_EQ(found.text, "пропустить");
    EXPECT_EQ(scene->presses().at(0), (scan::ScreenPoint{found.x, found.y}));
    const testing_support::Box word = scene->word("Пропустить");
    EXPECT_NEAR(found.x, word.centre_x(), 2);
    EXPECT_NEAR(found.y, word.centre_y(), 2);
}

// One monitor (with_mutter --monitors 1920x1080): the scene full screen, the program's window
// opened over it, away from the word (mutter places new windows from the top left).
TEST(ProgramOnOneMonitor, ClicksTheWordsCentreBesideItsWindow) {
    TestSeat seat;
    ASSERT_EQ(seat.monitors().size(), 1u) << "with_mutter --monitors gives one";
    FullScreenScene scene(seat, 0, {"--text", "1500,850,24,Пропустить"});
    MutterProgram program(seat);
    const testing_support::Box word = scene.word("Пропустить");
    ASSERT_FALSE(program.window().intersects(QRect(word.x, word.y, word.width, word.height)))
        << "the program's window covers the word";
    program.press("start_button");
    const auto line = program.process().wait_for_prefix("Найдено:", patience);
    ASSERT_TRUE(line.has_value()) << program.process().error_output();
    const auto found = parse_found(*line);
    ASSERT_TRUE(found.has_value()) << *line;
    const auto presses = scene.presses(1, patience);
    ASSERT_EQ(presses.size(), 1u) << "the scene saw no press";
    EXPECT_EQ(presses[0], (scan::ScreenPoint{found->x, found->y}));
    EXPECT_NEAR(found->x, word.centre_x(), 2);
    EXPECT_NEAR(found->y, word.centre_y(), 2);
}

// The copy outside the region, below, comes first in the engine's reading order: without
// the region, it would be the one clicked. The overlay covers each monitor with a window of its
// own; the positions it receives are put on the grid through the toolkit's screens before any
// session has begun (false), through the session's streams once it has (true).
class ProgramOnGnomeWithRegion : public ProgramOnGnome, public testing::WithParamInterface<bool> {
  protected:
    std::vector<std::string> scene_words() const override {
        // On the right: the control window shows again on the monitor where the drag ended.
        return {"--text", "900,150,24,Пропустить", "--text", "850,650,24,Пропустить"};
    }
};

TEST_P(ProgramOnGnomeWithRegion, ClicksOnlyTheWordInsideTheRegionDraggedOnTheOverlay) {
    testing_support::Box inside;
    testing_support::Box outside;
    for (const auto& [text, box] : scene->words()) {
        (box.y < scene->monitor().area.y + 300 ? inside : outside) = box;
    }
    if (GetParam()) {
        const pid_t pid = program->process().pid();
        program->press("start_button");
        const FoundLine found = next_click();
        EXPECT_NEAR(found.y, outside.centre_y(), 2) << "without the region";
        // A cycle under way when scanning stops still finishes with its click, and a click
        // on the overlay closes it: the worker is let go before the overlay opens, the
        // session stays.
        const std::size_t threads = testing_support::thread_count(pid);
        program->press("stop_button");
        ASSERT_TRUE(QTest::qWaitFor([&] { return testing_support::thread_count(pid) < threads; },
                                    patience_ms))
            << "the worker did not end";
    }
    program->press("select_region_button");
    // The overlay darkens every monitor, the scene's white too.
    const scan::Region& area = scene->monitor().area;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return seat.screen().pixel(area.x + 1, area.y + 1) != qRgb(255, 255, 255); },
        patience_ms))
        << "no overlay";
    const QPoint from(inside.x - 40, inside.y - 30);
    const QPoint to(inside.x + inside.width + 40, inside.y + inside.height + 30);
    seat.drag(from, to);
    // The control window shows again, wherever the compositor puts it now (once the scene
    // has a click, the scene full screen covers the monitor).
    program->locate();
    ASSERT_FALSE(
        program->window().intersects(QRect(inside.x, inside.y, inside.width, inside.height)))
        << "the control window covers the word";
    const QString label = QString("Область: X=%1 Y=%2 W=%3 H=%4")
                              .arg(from.x())
                              .arg(from.y())
                              .arg(to.x() - from.x())
                              .arg(to.y() - from.y());
    ASSERT_TRUE(program->wait_for_label("region_label", label, green_colour))
        << label.toStdString();

    program->press("start_button");
    for (int i = 0; i < 2; ++i) {
        const FoundLine found = next_click();
        EXPECT_NEAR(found.x, inside.centre_x(), 2);
        EXPECT_NEAR(found.y, inside.centre_y(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(SessionRunning, ProgramOnGnomeWithRegion, testing::Bool());

// The user takes a while to answer; meanwhile Stop ends the worker that waits, and the
// answer, once given, serves the next Start without asking again.
TEST_F(ProgramOnGnome, StopWhileTheUserIsAskedEndsTheWaitingWorker) {
    const int asked = sessions_asked();
    const pid_t pid = program->process().pid();
    const std::size_t threads = testing_support::thread_count(pid);
    set_consent("hold");
    program->press("start_button");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions_asked() == asked + 1; }, patience_ms));
    EXPECT_EQ(testing_support::thread_count(pid), threads + 1) << "the worker waits";

    program->press("stop_button");
    EXPECT_TRUE(program->wait_for_label("status_label", "Статус: остановлена", red_colour));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return testing_support::thread_count(pid) == threads; }, patience_ms))
        << "the waiting worker did not end";

    program->press("start_button");
    set_consent("grant");
    next_click();
    EXPECT_EQ(sessions_asked(), asked + 1);
    EXPECT_TRUE(program->wait_for_label("status_label", "Статус: работает", green_colour));
}

// The portal going away under a running scan: each kills part of the session (a run of
// with_mutter of its own).
TEST_F(ProgramOnGnome, PortalFrontendGoneStopsWithTheReasonAndStartBeginsAgain) {
    program->press("start_button");
    next_click();
    kill_bus_name(QStringLiteral("org.freedesktop.portal.Desktop"));
    expect_stopped_with("the desktop portal (org.freedesktop.portal.Desktop) left the session bus",
                        patience);
    // The bus starts the frontend again for the next Start, which begins a new session.
    program->press("start_button");
    next_click();
}

TEST_F(ProgramOnGnome, PortalBackendGoneStopsWithTheReason) {
    program->press("start_button");
    next_click();
    kill_bus_name(QStringLiteral("org.freedesktop.impl.portal.desktop.glimmertap_test"));
    expect_stopped_with("the desktop stopped sharing a monitor", patience);
    EXPECT_TRUE(program_streams().empty());
}

// A GNOME session whose portal has no backend for screen casts and remote desktops: the
// window works, and Start ends in the error state with the reason, the portal's too.
TEST(ProgramOnGnomeWithoutPortal, StartShowsTheErrorStateWithWhatIsMissing) {
    TestSeat seat;
    MutterProgram program(seat);
    program.press("start_button");
    EXPECT_TRUE(program.wait_for_label("status_label", "Статус: ошибка", red_colour));
    const std::string error = program.process().error_output();
    EXPECT_NE(error.find("glimmertap: scanning stopped: this Wayland desktop does not let "
                         "programs read the screen or click"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("the desktop portal offers no remote desktop"), std::string::npos)
        << error;
}

}  // namespace
