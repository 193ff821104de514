/*
 * Finds the first obstacle to using the portal by reading the properties of two of its interfaces,
 * remote desktop and then screen cast, and words it in English and Russian. The checks run from
 * the general to the particular: bus, interface, version, then the bits for pointer and monitors.
 * No session is opened and the user is not asked anything.
 */
#include "platform/portal/portal_offer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include "platform/portal/portal_request.h"
#include "platform/portal/start_results.h"

namespace platform {
namespace {

// A portal frontend started by the bus may take a moment.
constexpr int answer_limit_ms = 10000;
// A bit of the AvailableSourceTypes mask, not a plain value to compare with.
constexpr std::uint32_t monitor_source = 1;

// The interface's properties, or empty with *error set.
QVariantMap properties_of(const QDBusConnection& bus, const QString& interface, QString* error) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal_service, portal_path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    call.setArguments({interface});
    const QDBusMessage reply = bus.call(call, QDBus::Block, answer_limit_ms);
    // An error reply and a timeout both end here. The error's name stands in when it has no
    // message.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return {};
    }
    // The map arrives as a QDBusArgument still to be unpacked, which is why it takes qdbus_cast.
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

}  // namespace

std::optional<scan::Failure> missing_portal(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return scan::Failure("there is no D-Bus session bus to reach the desktop portal on",
                             "нет сеансовой шины D-Bus, через которую доступен портал");
    }
    QString error;
    const QVariantMap remote =
        properties_of(bus, QStringLiteral("org.freedesktop.portal.RemoteDesktop"), &error);
    // An empty map is how properties_of tells failure.
    if (remote.isEmpty()) {
        return scan::Failure(
            "the desktop portal offers no remote desktop (" + error.toStdString() + ")",
            "портал рабочего стола не предлагает удалённого управления");
    }
    // A property that is absent reads as 0, so an interface without a version counts as too old.
    if (remote.value(QStringLiteral("version")).toUInt() < 1) {
        return scan::Failure("the desktop portal's remote desktop is too old",
                             "удалённое управление портала рабочего стола слишком старое");
    }
    // Other device bits may be set as well; only the pointer's bit decides, and an absent property
    // has none.
    if ((remote.value(QStringLiteral("AvailableDeviceTypes")).toUInt() & portal_pointer_device) ==
        0) {
        return scan::Failure("the desktop portal's remote desktop does not hand over a pointer",
                             "удалённое управление портала рабочего стола не даёт указателя");
    }
    // The same `error` can serve again: properties_of writes it only where it returns an empty
    // map, and that would have ended the function above.
    const QVariantMap cast =
        properties_of(bus, QStringLiteral("org.freedesktop.portal.ScreenCast"), &error);
    if (cast.isEmpty()) {
        return scan::Failure(
            "the desktop portal offers no screen cast (" + error.toStdString() + ")",
            "портал рабочего стола не предлагает трансляции экрана");
    }
    // A mask of 3 passes, since 3 & 1 is 1; a mask of 2 does not, since 2 & 1 is 0.
    if ((cast.value(QStringLiteral("AvailableSourceTypes")).toUInt() & monitor_source) == 0) {
        return scan::Failure("the desktop portal's screen cast does not share monitors",
                             "трансляция экрана портала рабочего стола не показывает мониторы");
    }
    return std::nullopt;
}

}  // namespace platform
