/*
 * Tries the engine's language data out in a child process, so that a crash while loading it ends
 * the child and not the caller. The parent side starts the program again, waits for it, and turns
 * each way the child can end into a plain return or a scan::Failure. The child side answers with
 * its exit status, while its standard error carries the engine's own reason back.
 */
#include "language_data_check.h"

#include <QProcess>
#include <QStringList>

#include "scan/failure.h"
#include "scan/recogniser.h"

namespace {

// Loading the data takes a fraction of a second; a check that takes this long hangs.
constexpr int check_time_ms = 120'000;

void check_in_own_process(const std::string& program, const std::string& data_path) {
    QProcess checking;
    checking.setProgram(QString::fromStdString(program));
    checking.setArguments(
        {QStringLiteral("--check-language-data"), QString::fromStdString(data_path)});
    checking.setProcessChannelMode(QProcess::SeparateChannels);
    checking.setStandardInputFile(QProcess::nullDevice());
    checking.setStandardOutputFile(QProcess::nullDevice());
    checking.start();
    const scan::DataPlace place = scan::describe_data_path(data_path);
    if (!checking.waitForStarted(check_time_ms)) {
        throw scan::Failure(
            "cannot check the recognition engine's \"rus\" language data in " + place.english +
                ": " + checking.errorString().toStdString(),
            "не удалось проверить языковые данные «rus» движка распознавания в " + place.russian);
    }
    if (!checking.waitForFinished(check_time_ms)) {
        // The wait after kill() has no limit: it lets the killed child be collected before the
        // QProcess object is destroyed by the throw.
        checking.kill();
        checking.waitForFinished(-1);
        throw scan::Failure(
            "the recognition engine did not finish loading its \"rus\" language "
            "data from " +
                place.english + " within " + std::to_string(check_time_ms / 1000) + " s",
            "движок распознавания не загрузил языковые данные «rus» из " + place.russian + " за " +
                std::to_string(check_time_ms / 1000) + " с");
    }
    // 1: the engine refused the data and said why. A crash, or any other status (abort() ends
    // a process with status 3 on Windows), is damaged data.
    if (checking.exitStatus() == QProcess::CrashExit || checking.exitCode() > 1) {
        throw scan::Failure(
            "the recognition engine's \"rus\" language data in " + place.english +
                " is damaged: the engine failed while loading it; install the data again",
            "языковые данные «rus» движка распознавания в " + place.russian +
                " повреждены: движок не смог их загрузить; установите данные заново");
    }
    if (checking.exitCode() != 0) {
        // simplified() folds line breaks and runs of spaces into single spaces, so that several
        // lines from the engine fit into one message.
        const std::string said =
            QString::fromLocal8Bit(checking.readAllStandardError()).simplified().toStdString();
        throw scan::data_not_loaded(data_path, said);
    }
}

}  // namespace

void LanguageDataCheck::require_sound_data(const std::string& data_path) {
    // The lock is held during the check itself: a second thread that asks meanwhile waits, then
    // finds the folder in sound_ instead of starting another process. If the child hangs, that
    // wait can last minutes.
    const std::lock_guard lock(mutex_);
    if (sound_.contains(data_path)) {
        return;
    }
    check_in_own_process(program_, data_path);
    sound_.insert(data_path);
}

int check_language_data_here(const std::string& data_path) {
    try {
        const scan::Recogniser engine(data_path);
        return 0;
    } catch (const std::exception&) {
        return 1;  // the engine has said why on standard error
    }
}
