/*
 * Reads a session's start reply out of a variant map, unpacking the nested D-Bus values by hand.
 * The streams are walked in the order they arrive, and each yields a node id plus a rectangle, a
 * size alone or neither, depending on which pairs its properties hold. An absent or unconvertible
 * entry leaves a default instead of raising an error.
 */
#include "platform/portal/start_results.h"

#include <QDBusArgument>
#include <QPoint>
#include <optional>

namespace platform {
namespace {

// An (ii) pair of a stream's properties.
std::optional<QPoint> pair_of(const QVariantMap& properties, const QString& key) {
    const QVariant value = properties.value(key);
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const auto argument = value.value<QDBusArgument>();
    // The type is checked before beginStructure, as the reads below expect two integers inside a
    // structure.
    if (argument.currentType() != QDBusArgument::StructureType) {
        return std::nullopt;
    }
    int first = 0, second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return QPoint(first, second);
}

}  // namespace

StartResults read_start_results(const QVariantMap& results) {
    StartResults read;
    read.devices = results.value(QStringLiteral("devices")).toUInt();
    const QVariant streams = results.value(QStringLiteral("streams"));
    if (!streams.canConvert<QDBusArgument>()) {
        return read;
    }
    const auto argument = streams.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        StreamPlace place;
        QVariantMap properties;
        argument.beginStructure();
        argument >> place.node_id >> properties;
        argument.endStructure();
        const std::optional<QPoint> position = pair_of(properties, QStringLiteral("position"));
        const std::optional<QPoint> size = pair_of(properties, QStringLiteral("size"));
        // A side of zero or less discards the position too: position (0, 0) with size (0, 1080)
        // leaves only the node id set.
        if (size && size->x() > 0 && size->y() > 0) {
            if (position) {
                place.layout = QRect(*position, QSize(size->x(), size->y()));
            } else {
                place.size = QSize(size->x(), size->y());
            }
        }
        read.streams.push_back(place);
    }
    argument.endArray();
    return read;
}

}  // namespace platform
