/*
 * Drives one remote desktop session from creation to end. Each portal step, once granted, starts
 * the next: create, select devices, select sources, start, open the PipeWire remote; after that,
 * clicks go out as chains of pointer calls. Failures, closing and loss of the portal all meet in
 * end(), which records the reason in the shared screen and undoes the rest. Session state belongs
 * to the UI thread: click requests and PipeWire's notices from other threads are queued to it with
 * a weak pointer, and the shared screen is the part that other threads use directly.
 */
#include "platform/portal/portal_session.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QScreen>
#include <utility>

#include <unistd.h>

#include "platform/portal/parent_window.h"
#include "platform/portal/pipewire_streams.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/shared_screen.h"
#include "platform/portal/start_results.h"

namespace platform {
namespace {

const QString remote_desktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString screen_cast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString session_interface = QStringLiteral("org.freedesktop.portal.Session");

// These two go out as D-Bus unsigned integers because of their C++ type; a plain int would be sent
// as a signed one, which is not what the portal's options take.
constexpr std::uint32_t monitor_source = 1;
constexpr std::uint32_t cursor_hidden = 1;
// Stays a signed int: NotifyPointerButton takes the button as signed and the state as unsigned,
// hence 1u and 0u in click().
constexpr int button_left = 272;  // BTN_LEFT of the kernel's input codes
// Bounds the blocking Close in close_now(); end() does not wait for its own.
constexpr int close_limit_ms = 2000;

std::string text(const QString& string) {
    return string.toStdString();
}

// What an answer other than a grant was, in English and in Russian.
std::pair<std::string, std::string> answer_detail(const PortalAnswer& answer) {
    // A failure's text comes from D-Bus or the request in one language, so the same text serves in
    // both messages.
    switch (answer.outcome) {
        case PortalAnswer::Outcome::cancelled:
            return {"cancelled", "отменено"};
        case PortalAnswer::Outcome::refused:
            return {"refused", "отказано"};
        default:
            return {text(answer.error), text(answer.error)};
    }
}

// A step of the portal that did not go through: `english` and `russian` say which, the
// answer says how.
scan::Failure step_failed(const std::string& english, const std::string& russian,
                          const PortalAnswer& answer) {
    // With the outcome `cancelled`, the English text ends in ": cancelled" and the Russian one in
    // its translation.
    const auto [english_detail, russian_detail] = answer_detail(answer);
    return scan::Failure(english + ": " + english_detail, russian + ": " + russian_detail);
}

// The screens as the toolkit has them, for a portal that does not say where its streams'
// monitors are.
std::vector<ToolkitScreen> toolkit_screens() {
    std::vector<ToolkitScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back({screen->geometry(), screen->devicePixelRatio()});
    }
    return screens;
}

}  // namespace

// Built in two stages, because weak_from_this() gives nothing inside a constructor: the shared
// pointer has to exist before the click callback can hold a weak one. screen_ must be set before
// create_session(), since the answers to the portal's requests use it.
std::shared_ptr<PortalSession> PortalSession::begin(QDBusConnection bus) {
    std::shared_ptr<PortalSession> session(new PortalSession(std::move(bus)));
    // Workers click through the session on its own thread; once it is gone, a click fails.
    session->screen_ = std::make_shared<SharedScreen>(
        [weak = session->weak_from_this(),
         app = QCoreApplication::instance()](const StreamTarget& target) {
            // Shared because a promise cannot be copied, while the queued call and the later steps
            // of the click all need to hold it.
            auto done = std::make_shared<std::promise<void>>();
            std::future<void> result = done->get_future();
            // The future is returned at once and fulfilled later on the application object's
            // thread. Waiting for it on that same thread would block the very event loop that has
            // to fulfil it.
            QMetaObject::invokeMethod(
                app,
                [weak, target, done] {
                    if (const std::shared_ptr<PortalSession> self = weak.lock()) {
                        self->click(target, done);
                    } else {
                        done->set_exception(std::make_exception_ptr(
                            scan::Failure("the screen sharing session is gone",
                                          "сеанса общего доступа к экрану больше нет")));
                    }
                },
                Qt::QueuedConnection);
            return result;
        });
    session->create_session();
    return session;
}

// Only sets up the watcher and the timer. The portal hears nothing until begin() calls
// create_session().
PortalSession::PortalSession(QDBusConnection bus) : bus_(std::move(bus)) {
    // The frontend keeps the session: once it leaves the bus the session is lost, even if
    // the bus starts a new frontend, and nothing else says so.
    auto* watcher = new QDBusServiceWatcher(portal_service, bus_,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &PortalSession::on_portal_gone);
    first_frames_.setSingleShot(true);
    // The timer is started in open_remote() and stopped by end(). When it fires on a screen that
    // is already sharing, nothing happens.
    connect(&first_frames_, &QTimer::timeout, this, [this] {
        if (!screen_->sharing()) {
            const std::string limit = std::to_string(first_frames_limit.count());
            end(scan::Failure(
                "no picture came from the shared monitors within " + limit + " s",
                "показанные мониторы не прислали ни одного изображения за " + limit + " с"));
        }
    });
}

// Weak pointers to the session no longer lock by now, so clicks still queued fail by themselves.
// If the session has already ended, end() sends no second Close.
PortalSession::~PortalSession() {
    end(scan::Failure("the screen sharing session was dropped",
                      "сеанс общего доступа к экрану был прерван"));
}

// Sends one step and routes its answer: `granted` goes on to the next step, and anything else ends
// the session with the text that `failed_reason` makes of it. The request is a child of the
// session and deletes itself once answered, so the bare `new` needs no owner and the callback may
// hold `this`.
void PortalSession::request(const QString& interface, const QString& method,
                            const QVariantList& arguments,
                            std::optional<std::chrono::milliseconds> limit,
                            std::function<scan::Failure(const PortalAnswer& answer)> failed_reason,
                            std::function<void(const QVariantMap& results)> granted) {
    new PortalRequest(
        bus_, interface, method, arguments, limit,
        [this, failed_reason = std::move(failed_reason),
         granted = std::move(granted)](const PortalAnswer& answer) {
            // An answer can come after the session has ended, for instance when the desktop closes
            // it while the dialog is open. Going on would start new steps on a dead session, and
            // failing would report a second reason.
            if (screen_->ended()) {
                return;
            }
            if (answer.outcome == PortalAnswer::Outcome::granted) {
                granted(answer.results);
            } else {
                end(failed_reason(answer));
            }
        },
        this);
}

void PortalSession::create_session() {
    request(
        remote_desktop, QStringLiteral("CreateSession"),
        // A token of its own for every session: a portal still holding an old session at
        // the same path would refuse the new one.
        {QVariantMap{{QStringLiteral("session_handle_token"), new_portal_token()}}}, step_limit,
        [](const PortalAnswer& answer) {
            return step_failed("the desktop portal did not open a remote desktop session",
                               "портал рабочего стола не открыл сеанс удалённого управления",
                               answer);
        },
        [this](const QVariantMap& results) {
            // A string in the results, though it names an object.
            const QVariant handle = results.value(QStringLiteral("session_handle"));
            // Accepts the handle either as an object path or as a string. A missing entry gives an
            // empty string, which is caught below.
            handle_ = handle.canConvert<QDBusObjectPath>() &&
                              !handle.value<QDBusObjectPath>().path().isEmpty()
                          ? handle.value<QDBusObjectPath>().path()
                          : handle.toString();
            if (handle_.isEmpty()) {
                end(scan::Failure(
                    "the desktop portal opened a remote desktop session without naming it",
                    "портал рабочего стола открыл сеанс удалённого управления, не назвав его"));
                return;
            }
            // The signal comes from the session's own path, so this is the earliest moment to
            // subscribe. Doing it before the next step means that a session closed during setup is
            // noticed too.
            bus_.connect(portal_service, handle_, session_interface, QStringLiteral("Closed"), this,
                         SLOT(on_closed()));
            select_devices();
        });
}

// Asks for the pointer alone, not the keyboard. Devices and sources both have to be chosen before
// Start, which acts on what was selected.
void PortalSession::select_devices() {
    request(
        remote_desktop, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(handle_)),
         QVariantMap{{QStringLiteral("types"), portal_pointer_device}}},
        step_limit,
        [](const PortalAnswer& answer) {
            return step_failed("the desktop portal does not hand over the pointer",
                               "портал рабочего стола не передаёт управление указателем", answer);
        },
        [this](const QVariantMap&) { select_sources(); });
}

// The call goes to the screen cast interface but carries the remote desktop session's handle. That
// ties the pictures and the pointer to one session, so that clicks can name a stream.
void PortalSession::select_sources() {
    request(
        screen_cast, QStringLiteral("SelectSources"),
        // Every monitor, without the pointer drawn into the pictures: it would cover letters.
        {QVariant::fromValue(QDBusObjectPath(handle_)),
         QVariantMap{{QStringLiteral("types"), monitor_source},
                     {QStringLiteral("multiple"), true},
                     {QStringLiteral("cursor_mode"), cursor_hidden}}},
        step_limit,
        [](const PortalAnswer& answer) {
            return step_failed("the desktop portal does not share the monitors",
                               "портал рабочего стола не даёт доступа к мониторам", answer);
        },
        [this](const QVariantMap&) { start(); });
}

void PortalSession::start() {
    // The user is asked now, in the desktop's own dialog, which belongs to the window where
    // Start was pressed: as long as that takes.
    parent_ = std::make_unique<ParentWindow>(program_window());
    // The parent is a member rather than a local, because the dialog is still open long after this
    // method returns. No time limit is passed here, unlike in the other steps.
    request(
        remote_desktop, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(handle_)), parent_->handle(), QVariantMap()},
        std::nullopt,
        [](const PortalAnswer& answer) {
            // Cancelling and refusing get texts of their own that tell the user what to do next;
            // only a failed call falls through to the general wording.
            if (answer.outcome == PortalAnswer::Outcome::cancelled) {
                return scan::Failure(
                    "screen sharing was not allowed: the desktop's dialog was cancelled; Start "
                    "asks again",
                    "доступ к экрану не разрешён: окно запроса рабочего стола закрыто без "
                    "разрешения; «Запустить» спросит снова");
            }
            if (answer.outcome == PortalAnswer::Outcome::refused) {
                return scan::Failure(
                    "screen sharing was refused by the desktop; Start asks again",
                    "рабочий стол отказал в доступе к экрану; «Запустить» спросит снова");
            }
            return step_failed("the desktop portal could not start screen sharing",
                               "портал рабочего стола не смог открыть доступ к экрану", answer);
        },
        [this](const QVariantMap& results) { open_remote(results); });
}

// A granted Start does not yet mean that everything was granted: the user may have withheld the
// pointer, so the results are checked before the PipeWire remote is opened.
void PortalSession::open_remote(const QVariantMap& started) {
    StartResults results = read_start_results(started);
    // Tests the pointer's bit alone: other granted devices do not make up for it, and a mask of 0
    // means the screen without any device.
    if ((results.devices & portal_pointer_device) == 0) {
        // GNOME's dialog grants the screen alone unless its remote interaction switch,
        // which starts off, is on. The session is closed; the next Start asks again.
        end(scan::Failure(
            "the desktop shared the screen without the pointer, so the program cannot click: "
            "in the desktop's dialog, switch on \"Allow Remote Interaction\" (remote control "
            "of the pointer) before you allow access; Start asks again",
            "рабочий стол дал доступ к экрану без управления указателем, и программа не может "
            "нажимать: в окне запроса рабочего стола включите «Разрешить удалённое "
            "взаимодействие» (управление указателем), а потом дайте доступ; «Запустить» "
            "спросит снова"));
        return;
    }
    if (results.streams.empty()) {
        end(scan::Failure("the desktop shared no monitor",
                          "рабочий стол не показал ни одного монитора"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portal_service, portal_path, screen_cast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(handle_)), QVariantMap()});
    auto* reply = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The stream list moves into the callback, as `results` is gone by the time the reply comes.
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [this, streams = std::move(results.streams)](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> remote = *done;
                // The session may have ended while the call was under way; streams made now would
                // belong to nobody.
                if (screen_->ended()) {
                    return;
                }
                if (remote.isError()) {
                    const std::string why = text(remote.error().message());
                    end(scan::Failure(
                        "the desktop portal did not open the screen cast's PipeWire remote: " + why,
                        "портал рабочего стола не открыл подключение PipeWire для трансляции "
                        "экрана: " +
                            why));
                    return;
                }
                // Kept in the order of `streams`: index i has to mean the same monitor here and in
                // begin_streams(), because frames are handed over by index.
                std::vector<std::uint32_t> nodes;
                for (const StreamPlace& place : streams) {
                    nodes.push_back(place.node_id);
                }
                // Must come before the PipeWire streams are made: their thread can deliver a frame
                // before the constructor has even returned, and the screen has to know its
                // monitors by then.
                screen_->begin_streams(streams, toolkit_screens());
                // A copy for the callback, so that PipeWire's thread reaches the screen without
                // touching the session, which belongs to the UI thread.
                const std::shared_ptr<SharedScreen> screen = screen_;
                // The D-Bus reply closes its descriptor when it is destroyed, and PipeWireStreams
                // takes over the one it is given. Hence the dup(): each side owns a descriptor of
                // its own.
                try {
                    // Called on PipeWire's thread: workers learn at once, the rest is undone
                    // here on the UI thread.
                    streams_ = std::make_unique<PipeWireStreams>(
                        ::dup(remote.value().fileDescriptor()), nodes, screen,
                        [screen, weak = weak_from_this(),
                         app = QCoreApplication::instance()](const scan::Failure& reason) {
                            screen->end(reason);
                            // Queued and not called directly, because end() destroys the streams,
                            // and with them the loop whose thread is running this callback. A
                            // thread cannot stop and join itself.
                            QMetaObject::invokeMethod(
                                app,
                                [weak, reason] {
                                    if (const std::shared_ptr<PortalSession> self = weak.lock()) {
                                        self->end(reason);
                                    }
                                },
                                Qt::QueuedConnection);
                        });
                } catch (const scan::Failure& error) {
                    // No streams exist at this point, but the portal session does: end() closes
                    // it.
                    end(error);
                    return;
                }
                // Started only here, so the time the user spends in the dialog does not count
                // against the first picture.
                first_frames_.start(first_frames_limit);
            });
}

// Runs on the UI thread and returns before the click is made. `done` gets its value when the last
// step is accepted, or an exception as soon as the click cannot go on.
void PortalSession::click(const StreamTarget& target,
                          const std::shared_ptr<std::promise<void>>& done) {
    // The click may have been queued before the session ended and reached this thread afterwards.
    if (screen_->ended()) {
        done->set_exception(std::make_exception_ptr(*screen_->end_reason()));
        return;
    }
    // Motion, press, release: each after the portal has taken the one before.
    auto steps = std::make_shared<std::vector<ClickStep>>();
    // The position is absolute within the stream named by the node id, not within the whole
    // desktop.
    steps->push_back({QStringLiteral("NotifyPointerMotionAbsolute"),
                      {target.node_id, target.x, target.y},
                      "move the pointer",
                      "переместить указатель"});
    // An optional relative motion from the point just reached. With it the click has four steps,
    // without it three.
    if (target.then_by) {
        steps->push_back({QStringLiteral("NotifyPointerMotion"),
                          {target.then_by->x(), target.then_by->y()},
                          "move the pointer",
                          "переместить указатель"});
    }
    // The state 1 presses and 0, in the next step, releases. Both events happen wherever the steps
    // before have left the pointer.
    steps->push_back({QStringLiteral("NotifyPointerButton"),
                      {button_left, 1u},
                      "press the button",
                      "нажать кнопку"});
    steps->push_back({QStringLiteral("NotifyPointerButton"),
                      {button_left, 0u},
                      "release the button",
                      "отпустить кнопку"});
    send_steps(steps, 0, done);
}

// Sends step `next` and calls itself from the reply. Three steps mean calls with 0, 1, 2 and then
// 3, which equals the size and fulfils the promise. Each call comes from the event loop, so the
// stack does not grow. If the session is destroyed midway, the callbacks go with it, and the
// abandoned promise wakes the waiting worker with an error.
void PortalSession::send_steps(const std::shared_ptr<std::vector<ClickStep>>& steps,
                               std::size_t next, const std::shared_ptr<std::promise<void>>& done) {
    if (next == steps->size()) {
        done->set_value();
        return;
    }
    const ClickStep& step = (*steps)[next];
    // The callback holds the shared list and the index and looks the step up again, because the
    // local reference is gone when the reply arrives.
    notify(step.method, step.arguments, [this, steps, next, done](const QDBusError& error) {
        if (!error.isValid()) {
            send_steps(steps, next + 1, done);
            return;
        }
        // A click the portal refuses ends the session: it would refuse every other one too.
        const ClickStep& failed = (*steps)[next];
        const std::string why = text(error.message());
        // A call also fails when the portal has just vanished, and that error may arrive before
        // the service watcher's signal. Asking the bus tells the two cases apart, so the user
        // reads the real cause and not a refusal.
        end(portal_left() ? portal_gone_reason()
                          : scan::Failure(std::string("the desktop portal refused to ") +
                                              failed.english + ": " + why,
                                          std::string("портал рабочего стола отказался ") +
                                              failed.russian + ": " + why));
        // Comes after end(), which makes sure that there is a reason to read. The worker thus gets
        // the one that the screen holds.
        done->set_exception(std::make_exception_ptr(*screen_->end_reason()));
    });
}

// Puts the session handle and an empty options map in front, as every pointer method expects. An
// absolute motion is sent as handle, {}, node id, x, y. `replied` is called in either case:
// success is an error object whose isValid() is false.
void PortalSession::notify(const QString& method, const QVariantList& arguments,
                           std::function<void(const QDBusError& error)> replied) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal_service, portal_path, remote_desktop, method);
    call.setArguments(QVariantList{QVariant::fromValue(QDBusObjectPath(handle_)), QVariantMap()} +
                      arguments);
    auto* reply = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [replied = std::move(replied)](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                replied(done->isError() ? done->error() : QDBusError());
            });
}

// True only when the bus has answered that the name has no owner. A query that fails proves
// nothing and gives false. The query blocks, which is acceptable on the error path where it is
// used.
bool PortalSession::portal_left() const {
    const QDBusReply<bool> registered = bus_.interface()->isServiceRegistered(portal_service);
    return registered.isValid() && !registered.value();
}

scan::Failure PortalSession::portal_gone_reason() {
    return scan::Failure(
        "the desktop portal (" + text(portal_service) + ") left the session bus",
        "портал рабочего стола (" + text(portal_service) + ") ушёл с сеансовой шины D-Bus");
}

void PortalSession::on_closed() {
    // Set before end(), which would otherwise send Close to a session that no longer exists.
    closed_ = true;
    end(scan::Failure("the desktop ended the screen sharing session",
                      "рабочий стол завершил сеанс общего доступа к экрану"));
}

void PortalSession::on_portal_gone() {
    // As in on_closed(): there is nobody left to send Close to.
    closed_ = true;
    end(portal_gone_reason());
}

// May be called again and again: stopping the timer and resetting the pointers then do nothing,
// and closed_ keeps Close from being sent twice. The screen comes first, so that workers and late
// answers see the end before the streams and the parent window go.
void PortalSession::end(const scan::Failure& reason) {
    screen_->end(reason);
    first_frames_.stop();
    streams_.reset();
    parent_.reset();
    // Without a handle there is no object to call. closed_ is set before sending, and the reply is
    // not waited for, so the UI thread does not block here.
    if (!handle_.isEmpty() && !closed_) {
        closed_ = true;
        bus_.asyncCall(QDBusMessage::createMethodCall(portal_service, handle_, session_interface,
                                                      QStringLiteral("Close")));
    }
}

// For the program's exit, when the event loop may not run again to send a queued message: the call
// blocks until the portal answers or the limit passes. Setting closed_ first leaves end() only the
// local cleanup.
void PortalSession::close_now() {
    if (!handle_.isEmpty() && !closed_) {
        closed_ = true;
        bus_.call(QDBusMessage::createMethodCall(portal_service, handle_, session_interface,
                                                 QStringLiteral("Close")),
                  QDBus::Block, close_limit_ms);
    }
    end(scan::Failure("the program is closing", "программа закрывается"));
}

}  // namespace platform
