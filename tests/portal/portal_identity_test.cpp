// How the program makes itself known to the desktop portal by its id, against stand-ins for
// the portal frontend's host registry and the systemd user manager on a bus of the test's
// own (dbus-run-session): each records what it is asked. That a real user manager's scope
// makes the real portal frontend name the program is shown on headless GNOME
// (ProgramOnGnome.ThePortalKnowsTheProgramByItsIdHoweverItWasStarted).
#include "platform/portal/portal_identity.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QThread>

#include <unistd.h>

#include "platform/portal/app_unit.h"

namespace platform {
namespace {

const QString app_id = QStringLiteral("io.github.glimmertap.Glimmertap");

// An object on the stand-in's bus that notes every call and answers it with `answer`.
class RecordingObject : public QDBusVirtualObject {
  public:
    using Answer = std::function<void(const QDBusMessage& call, const QDBusConnection& bus)>;
    explicit RecordingObject(Answer answer) : answer_(std::move(answer)) {}

    QString introspect(const QString& /*path*/) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        {
            const QMutexLocker lock(&mutex_);
            calls_.append(message);
        }
        answer_(message, bus);
        return true;
    }
    QList<QDBusMessage> calls() const {
        const QMutexLocker lock(&mutex_);
        return calls_;
    }

  private:
    Answer answer_;
    mutable QMutex mutex_;
    QList<QDBusMessage> calls_;
};

// A service of its own connection, served on a thread of its own: the program's calls
// block the test's thread.
class StandIn {
  public:
    StandIn(const QString& service, const QString& path, RecordingObject::Answer answer)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, service)),
          object_(std::move(answer)) {
        thread_.start();
        object_.moveToThread(&thread_);
        EXPECT_TRUE(bus_.registerVirtualObject(path, &object_));
        EXPECT_TRUE(bus_.registerService(service));
        name_ = service;
    }
    ~StandIn() {
        bus_.unregisterService(name_);
        thread_.quit();
        thread_.wait();
        QDBusConnection::disconnectFromBus(name_);
    }
    QList<QDBusMessage> calls() const { return object_.calls(); }

  private:
    QDBusConnection bus_;
    QThread thread_;
    RecordingObject object_;
    QString name_;
};

void reply_empty(const QDBusMessage& call, const QDBusConnection& bus) {
    bus.send(call.createReply());
}

// A frontend of the portal before the host registry (1.18 and older).
void reply_no_registry(const QDBusMessage& call, const QDBusConnection& bus) {
    bus.send(call.createErrorReply(QDBusError::UnknownInterface, call.interface()));
}

// What the stand-in user manager answers StartTransientUnit with: a job, which fails at
// once (a stand-in moves no process).
void start_failing_job(const QDBusMessage& call, const QDBusConnection& bus) {
    if (call.member() != QLatin1String("StartTransientUnit")) {
        bus.send(call.createErrorReply(QDBusError::UnknownMethod, call.member()));
        return;
    }
    const QDBusObjectPath job(QStringLiteral("/org/freedesktop/systemd1/job/7"));
    bus.send(call.createReply(QVariant::fromValue(job)));
    QDBusMessage removed = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/systemd1"),
        QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("JobRemoved"));
    removed.setArguments({7u, QVariant::fromValue(job), call.arguments().value(0).toString(),
                          QStringLiteral("failed")});
    bus.send(removed);
}

class PortalIdentityTest : public testing::Test {
  protected:
    void SetUp() override {
        if (app_id_of_unit(own_user_unit()) == app_id.toStdString()) {
            GTEST_SKIP() << "the test runs in a unit of the program's own";
        }
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
};

TEST_F(PortalIdentityTest, RegistersTheIdWhereTheFrontendHasTheHostRegistry) {
    StandIn frontend(QStringLiteral("org.freedesktop.portal.Desktop"),
                     QStringLiteral("/org/freedesktop/portal/desktop"), reply_empty);
    StandIn manager(QStringLiteral("org.freedesktop.systemd1"),
                    QStringLiteral("/org/freedesktop/systemd1"), start_failing_job);
    EXPECT_EQ(introduce_to_portal(bus, app_id), PortalIdentity::registered);
    const QList<QDBusMessage> calls = frontend.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].interface(), QStringLiteral("org.freedesktop.host.portal.Registry"));
    EXPECT_EQ(calls[0].member(), QStringLiteral("Register"));
    EXPECT_EQ(calls[0].arguments().value(0).toString(), app_id);
    EXPECT_TRUE(manager.calls().isEmpty()) << "no scope needed";
}

TEST_F(PortalIdentityTest, AsksTheUserManagerForAScopeNamedForTheIdWhereTheFrontendHasNoRegistry) {
    StandIn frontend(QStringLiteral("org.freedesktop.portal.Desktop"),
                     QStringLiteral("/org/freedesktop/portal/desktop"), reply_no_registry);
    StandIn manager(QStringLiteral("org.freedesktop.systemd1"),
                    QStringLiteral("/org/freedesktop/systemd1"), start_failing_job);
    // The stand-in's job fails: the program goes on without an id, as without a manager.
    EXPECT_EQ(introduce_to_portal(bus, app_id), PortalIdentity::none);
    const QList<QDBusMessage> calls = manager.calls();
    ASSERT_EQ(calls.size(), 1);
    const QDBusMessage& start = calls[0];
    EXPECT_EQ(start.member(), QStringLiteral("StartTransientUnit"));
    ASSERT_EQ(start.arguments().size(), 4);
    EXPECT_EQ(start.arguments()[0].toString(),
              QStringLiteral("app-io.github.glimmertap.Glimmertap-%1.scope").arg(::getpid()));
    EXPECT_EQ(start.arguments()[1].toString(), QStringLiteral("fail"));
    EXPECT_EQ(start.signature(), QStringLiteral("ssa(sv)a(sa(sv))"));
    // The properties: this process, in the slice of applications, named for people.
    QVariantMap properties;
    const auto list = start.arguments()[2].value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString name;
        QDBusVariant value;
        list.beginStructure();
        list >> name >> value;
        list.endStructure();
        properties.insert(name, value.variant());
    }
    list.endArray();
    const auto pids = qdbus_cast<QList<uint>>(properties.value(QStringLiteral("PIDs")));
    EXPECT_EQ(pids, QList<uint>{static_cast<uint>(::getpid())});
    EXPECT_EQ(properties.value(QStringLiteral("Slice")).toString(), QStringLiteral("app.slice"));
    EXPECT_FALSE(properties.value(QStringLiteral("Description")).toString().isEmpty());
}

TEST_F(PortalIdentityTest, GoesOnWithoutAUserManagerOrARegistry) {
    StandIn frontend(QStringLiteral("org.freedesktop.portal.Desktop"),
                     QStringLiteral("/org/freedesktop/portal/desktop"), reply_no_registry);
    EXPECT_EQ(introduce_to_portal(bus, app_id), PortalIdentity::none);
    EXPECT_EQ(frontend.calls().size(), 1) << "the registry asked once";
}

}  // namespace
}  // namespace platform

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
