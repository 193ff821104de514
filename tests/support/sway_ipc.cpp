/*
 * Talks to sway by running swaymsg once for each request. Commands and queries share one helper,
 * which throws when the program does not finish normally in time or exits with an error, and
 * otherwise returns its output. Windows are identified by process id and title together, either by
 * walking the JSON tree or through a criteria string that sway matches itself.
 */
#include "sway_ipc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <stdexcept>

#include "support/waiting.h"

namespace testing_support {

namespace {

QByteArray swaymsg(const QStringList& arguments) {
    QProcess process;
    process.start("swaymsg", arguments);
    // The wait also fails when the program could not be started, and errorString then tells why.
    if (!process.waitForFinished(patience_ms) || process.exitStatus() != QProcess::NormalExit) {
        throw std::runtime_error("swaymsg did not answer: " + process.errorString().toStdString());
    }
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitCode() != 0) {
        throw std::runtime_error(
            ("swaymsg " + arguments.join(' ') + ": " + out + process.readAllStandardError())
                .toStdString());
    }
    return out;
}

QRect rect_of(const QJsonObject& box) {
    // A missing key reads as 0, so an absent box becomes an empty rectangle at the origin.
    return QRect(box["x"].toInt(), box["y"].toInt(), box["width"].toInt(), box["height"].toInt());
}

// The window's content: "rect" holds the borders too, "window_rect" is the content
// within it.
QRect content_of(const QJsonObject& node) {
    const QRect outer = rect_of(node["rect"].toObject());
    const QRect inner = rect_of(node["window_rect"].toObject());
    // The inner box counts from the outer corner: outer (100, 50) with inner (2, 25) gives (102,
    // 75), with the inner size kept.
    return inner.translated(outer.topLeft());
}

// Depth first through tiled and floating children alike.
std::optional<QRect> find_window(const QJsonObject& node, qint64 pid, const QString& title) {
    if (node["pid"].toInteger(-1) == pid && node["name"].toString() == title &&
        node["visible"].toBool()) {
        return content_of(node);
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node[children].toArray()) {
            // The first match ends the whole search.
            if (auto found = find_window(child.toObject(), pid, title)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

QString criteria(qint64 pid, const QString& title) {
    // sway reads the title as a regular expression, so characters such as "(" or "." act as
    // pattern signs here, whereas find_window compares the title literally.
    return QString("[pid=%1 title=\"^%2$\"]").arg(pid).arg(title);
}

}  // namespace

void sway_command(const QString& command) {
    // swaymsg exits non-zero when sway reports the command failed.
    swaymsg({"--", command});
}

std::optional<QRect> sway_window_rect(qint64 pid, const QString& title) {
    const QJsonDocument tree = QJsonDocument::fromJson(swaymsg({"-t", "get_tree", "-r"}));
    return find_window(tree.object(), pid, title);
}

void sway_place_window(qint64 pid, const QString& title, QPoint at) {
    sway_command(QString("%1 move absolute position %2 %3")
                     .arg(criteria(pid, title))
                     .arg(at.x())
                     .arg(at.y()));
}

}  // namespace testing_support
