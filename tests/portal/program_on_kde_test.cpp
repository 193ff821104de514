// The program on KDE Plasma as a person meets it there: headless KWin 5.27 with the real portal
// frontend and KDE's real portal backend, xdg-desktop-portal-kde (tests/support/with_kwin). The
// program is started from a plain shell (a child of this test, in no unit of its own), its
// Start pressed with the test's own pointer; the desktop's dialog is read from the screen and
// answered "OK", and the session is seen to reach a streaming PipeWire link. Headless KWin
// sends no picture of its virtual outputs (5.27 records one when an output says it changed,
// and a virtual one never does), so the program's first picture, and with it a click, cannot
// be shown here: the program's own tests of KDE's ways are run against the test portal that
// plays them (portal.program_like_kde).
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>

#include "kwin_seat.h"
#include "support/child_process.h"
#include "support/screen_words.h"
#include "support/waiting.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;

// The words on the screen once `wanted` holds for them, reading again until `timeout`.
std::optional<scan::WordTable> words_when(const KwinSeat& seat,
                                          const std::function<bool(const scan::WordTable&)>& wanted,
                                          std::chrono::milliseconds timeout) {
    std::optional<scan::WordTable> found;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            const QImage screen = seat.screen();
            if (screen.isNull()) {
                return false;
            }
            scan::WordTable words = testing_support::screen_words(screen, "rus+eng");
            if (!wanted(words)) {
                return false;
            }
            found = std::move(words);
            return true;
        },
        static_cast<int>(timeout.count())));
    return found;
}

// The first word that holds `text` (lower case), or null.
const scan::WordRow* word_with(const scan::WordTable& words, const std::string& text) {
    for (const scan::WordRow& word : words) {
        if (QString::fromStdString(word.text).toLower().contains(QString::fromStdString(text))) {
            return &word;
        }
    }
    return nullptr;
}

// What a failure needs to be understood where only the test's output is seen: the words on the
// screen, the program's standard error, and what the portal frontend and the user manager said
// of the caller (its app id, its unit).
std::string what_was_seen(const KwinSeat& seat, ChildProcess& program) {
    std::string seen = "the screen reads: ";
    const QImage screen = seat.screen();
    if (!screen.isNull()) {
        screen.save(QStringLiteral("kde-failure.png"));
        seen += "(saved as kde-failure.png) ";
    }
    seen += screen.isNull()
                ? std::string("(no picture)")
                : testing_support::joined_text(testing_support::screen_words(screen, "rus+eng"));
    seen += "\nthe program's standard error: " + program.error_output();
    const QString logs = qEnvironmentVariable("GLIMMERTAP_SESSION_LOGS");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const QString& path : {logs + QStringLiteral("/xdg-desktop-portal.log"),
                                logs + QStringLiteral("/xdg-desktop-portal-kde.log"),
                                runtime + QStringLiteral("/user-manager/systemd.log")}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        seen += "\n---- " + path.toStdString() + " (last lines)\n";
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 25); i < lines.size(); ++i) {
            seen += lines[i].left(300).toStdString() + "\n";
        }
    }
    return seen;
}

QPoint centre(const scan::WordRow& word) {
    return QPoint(word.left + word.width / 2, word.top + word.height / 2);
}

// Whether a PipeWire link into one of the program's screen streams ("glimmertap-screen")
// is active: the screen cast negotiated and streaming.
bool program_stream_linked() {
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), {});
    if (!dump.waitForFinished(testing_support::patience_ms)) {
        return false;
    }
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    std::set<int> inputs;
    for (const auto& object : objects) {
        const QJsonObject props =
            object[QStringLiteral("info")][QStringLiteral("props")].toObject();
        if (props[QStringLiteral("node.name")].toString() == QLatin1String("glimmertap-screen")) {
            inputs.insert(object[QStringLiteral("id")].toInt());
        }
    }
    for (const auto& object : objects) {
        const QJsonObject info = object[QStringLiteral("info")].toObject();
        if (object[QStringLiteral("type")].toString().endsWith(QLatin1String("Link")) &&
            inputs.contains(info[QStringLiteral("input-node-id")].toInt()) &&
            info[QStringLiteral("state")].toString() == QLatin1String("active")) {
            return true;
        }
    }
    return false;
}

TEST(ProgramOnKde, TheDialogNamesTheProgramStartedFromAShellAndTheSessionStreams) {
    if (!qEnvironmentVariableIsSet("GLIMMERTAP_USER_MANAGER")) {
        GTEST_SKIP() << "no systemd user manager in this session (with_kwin runs one as root)";
    }
    KwinSeat seat;
    ChildProcess program({GLIMMERTAP_PROGRAM});
    const auto window = words_when(
        seat, [](const scan::WordTable& words) { return word_with(words, "запустить"); },
        testing_support::patience);
    ASSERT_TRUE(window.has_value())
        << "the program's window did not show; " << program.error_output();
    seat.click(centre(*word_with(*window, "запустить")));

    // KDE's dialog: "Запрошен удалённо управляемый сеанс", "Glimmertap запрашивает удалённое
    // управление: Экранам, Устройствам ввода", buttons "OK" and "Отмена". "OK", beside
    // "Отмена", is read alone in Latin letters (among Russian words its two letters read as
    // Cyrillic ones, or not at all beside its icon), in the same picture: the dialog may still
    // be opening.
    std::string text;
    QPoint ok;
    const bool dialog_shown = QTest::qWaitFor(
        [&] {
            const QImage screen = seat.screen();
            if (screen.isNull()) {
                return false;
            }
            const scan::WordTable words = testing_support::screen_words(screen, "rus+eng");
            const scan::WordRow* asks = word_with(words, "запрашивает");
            if (asks == nullptr) {
                return false;
            }
            // The row of buttons below the dialog's text, read on its own: over the whole
            // screen the engine may take it for a part of the program's window behind.
            const QRect row_area =
                QRect(asks->left - 100, asks->top + 55, 620, 75).intersected(screen.rect());
            const QImage row = screen.copy(row_area);
            if (word_with(testing_support::screen_words(row, "rus+eng"), "отмена") == nullptr) {
                return false;
            }
            const scan::WordTable latin = testing_support::screen_words(row, "eng");
            const scan::WordRow* ok_word = word_with(latin, "ok");
            if (ok_word == nullptr) {
                return false;
            }
            text = testing_support::joined_text(words);
            ok = row_area.topLeft() + centre(*ok_word);
            return true;
        },
        testing_support::patience_ms);
    ASSERT_TRUE(dialog_shown) << "no dialog of the desktop with its OK; "
                              << what_was_seen(seat, program);
    std::printf("the desktop's dialog reads: %s\n", text.c_str());
    EXPECT_NE(text.find("glimmertap запрашивает"), std::string::npos) << text;
    seat.click(ok);

    EXPECT_TRUE(QTest::qWaitFor(program_stream_linked, testing_support::patience_ms))
        << "no streaming link into the program; " << what_was_seen(seat, program);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
