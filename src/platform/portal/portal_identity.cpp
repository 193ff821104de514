/*
 * Tries three ways in turn to give the portal an application id for this process and stops at the
 * first that works: reading it from the unit the process already runs in, a Register call to the
 * portal, and a StartTransientUnit call to the systemd user manager. The calls block the caller.
 * The two structs with their stream operators serve only to marshal the arguments of that last
 * call. A way that fails has no effect but to let the next one be tried.
 */
#include "platform/portal/portal_identity.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QVariantMap>

#include <unistd.h>

#include "platform/portal/app_unit.h"
#include "platform/portal/job_watch.h"
#include "platform/portal/portal_request.h"

namespace platform {
namespace {

// Each blocking call gets this limit afresh and the job wait has its own, so the waits add up when
// one way after another fails.
constexpr int call_limit_ms = 5000;
constexpr int job_limit_ms = 5000;

// One property of a transient unit, (sv) on the bus.
struct UnitProperty {
    QString name;
    QDBusVariant value;
};

// Qt derives the D-Bus signature from what this operator writes: a structure with the name first
// and the variant second gives (sv). Another order would give another signature.
QDBusArgument& operator<<(QDBusArgument& argument, const UnitProperty& property) {
    argument.beginStructure();
    argument << property.name << property.value;
    argument.endStructure();
    return argument;
}

// This code only sends the type, but qDBusRegisterMetaType requires the reading operator too.
const QDBusArgument& operator>>(const QDBusArgument& argument, UnitProperty& property) {
    argument.beginStructure();
    argument >> property.name >> property.value;
    argument.endStructure();
    return argument;
}

// A transient unit's auxiliary units, a(sa(sv)): none here.
struct AuxiliaryUnit {
    QString name;
    QList<UnitProperty> properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const AuxiliaryUnit& unit) {
    argument.beginStructure();
    argument << unit.name << unit.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AuxiliaryUnit& unit) {
    argument.beginStructure();
    argument >> unit.name >> unit.properties;
    argument.endStructure();
    return argument;
}

}  // namespace
}  // namespace platform

// The macro specializes a template of Qt's, so it has to stand at global scope, outside the
// namespaces, and before the code that puts these types into a QVariant.
Q_DECLARE_METATYPE(platform::UnitProperty)
Q_DECLARE_METATYPE(platform::AuxiliaryUnit)

namespace platform {
namespace {

bool register_with_host_registry(const QDBusConnection& bus, const QString& app_id) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal_service, portal_path, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    // The empty map holds the call's options; the argument must be present even with nothing in
    // it.
    call.setArguments({app_id, QVariantMap()});
    // A frontend without the registry answers that it has no such interface or method.
    return bus.call(call, QDBus::Block, call_limit_ms).type() == QDBusMessage::ReplyMessage;
}

bool move_into_scope(const QDBusConnection& bus, const QString& app_id) {
    // Only a user manager that runs: the session bus may know the name as a service that
    // it would start, in vain.
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(systemd_service);
    // A query that itself failed counts as no running manager.
    if (!running.isValid() || !running.value()) {
        return false;
    }
    // Must come before the call is sent: Qt can marshal a custom type inside a QVariant only once
    // it is registered. Registering again on a later call does no harm.
    qDBusRegisterMetaType<UnitProperty>();
    qDBusRegisterMetaType<QList<UnitProperty>>();
    qDBusRegisterMetaType<AuxiliaryUnit>();
    qDBusRegisterMetaType<QList<AuxiliaryUnit>>();
    const QString unit =
        QString::fromStdString(app_scope_name(app_id.toStdString(), static_cast<long>(::getpid())));
    // The element types matter as much as the names: PIDs has to travel as an array of unsigned
    // integers (au), hence QList<uint> rather than a list of int.
    const QList<UnitProperty> properties{
        {QStringLiteral("Description"), QDBusVariant(QGuiApplication::applicationDisplayName())},
        {QStringLiteral("PIDs"),
         QDBusVariant(QVariant::fromValue(QList<uint>{static_cast<uint>(::getpid())}))},
        {QStringLiteral("Slice"), QDBusVariant(QStringLiteral("app.slice"))},
        {QStringLiteral("CollectMode"), QDBusVariant(QStringLiteral("inactive-or-failed"))},
    };
    // The job's end is told to whoever asked for it; heard from before the request.
    JobWatch watch(bus);
    QDBusMessage call = QDBusMessage::createMethodCall(
        systemd_service, systemd_path, systemd_manager, QStringLiteral("StartTransientUnit"));
    // With "fail", a conflicting job already queued for the unit makes this call fail instead of
    // being replaced.
    call.setArguments({unit, QStringLiteral("fail"), QVariant::fromValue(properties),
                       QVariant::fromValue(QList<AuxiliaryUnit>())});
    const QDBusMessage reply = bus.call(call, QDBus::Block, call_limit_ms);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // The reply only names a queued job. Success needs both that the job ended as "done" and that
    // the process now finds itself in the unit it asked for.
    const QString job = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    return watch.wait_for(job, job_limit_ms) == QLatin1String("done") &&
           own_user_unit() == unit.toStdString();
}

}  // namespace

PortalIdentity introduce_to_portal(const QDBusConnection& bus, const QString& app_id) {
    if (app_id.isEmpty()) {
        return PortalIdentity::none;
    }
    // The id counts only if it matches exactly: a program started from a terminal runs in some
    // other unit and goes on to the next way.
    if (app_id_of_unit(own_user_unit()) == app_id.toStdString()) {
        return PortalIdentity::own_scope;
    }
    if (register_with_host_registry(bus, app_id)) {
        return PortalIdentity::registered;
    }
    if (move_into_scope(bus, app_id)) {
        return PortalIdentity::new_scope;
    }
    return PortalIdentity::none;
}

}  // namespace platform
