#pragma once
// TTapi: dials, watches and hangs up dial-up connections through the system's dial-up service
// (DialBackend.h). It reads an entry's stored dial parameters, dials asynchronously, reports each
// stage as text, redials after a pause when dialling fails, notices when an established link drops,
// and lists and hangs up the active connections. Where the system has no dial-up service every
// operation returns at once, LoadEntry gives false and no event is raised.
//
// Use: to dial, create one, set EntryName, OnConnect (and the other events), call LoadEntry and
// Dial; the stages arrive later, so the handlers are in place in time. To hang up another
// connection, EnumConnections, then ConnectionHandle := FindConnection(name) and HangUp.
//
// Events are plain std::function members; an unset event is skipped. A handler may delete the
// component: it checks after every event.
#include "dialup/DialBackend.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

class QTimer;
class TPrompts;

namespace corvane::dialup {

class TTapi : public QObject {
public:
    using TNotifyEvent = std::function<void(TTapi* sender)>;
    // A dial-up error or state code (0 when there is none) and a text.
    using TRasStateEvent = std::function<void(int Error, const QString& ErrorString)>;

    // Over the system's service: NetworkManager when it answers on the system bus.
    explicit TTapi(QObject* owner = nullptr);
    TTapi(std::unique_ptr<TDialBackend> backend, QObject* owner = nullptr);
    ~TTapi() override;

    // ---- Published properties ----
    QString EntryName;
    QString PhoneNumber;     // empty: the entry's own number
    QString CallbackNumber;  // read from the entry
    // Filled from the entry by LoadEntry (never the password: the service keeps it and supplies it
    // itself when the entry is dialled).
    QString UserName, Password, Domain;
    int RedialAttempts = 1;  // failed attempts that are followed by a redial
    int RedialPause() const { return redialPause_; }
    void SetRedialPause(int seconds);  // limited to 0..60

    TNotifyEvent OnConnect;         // the link is up
    TRasStateEvent OnDisconnect;    // the link went down
    TRasStateEvent OnNotify;        // a progress or error message
    TRasStateEvent OnConnectFail;   // dialling failed and no redial is left

    // Errors the component shows ("Entry name not specified!", ...); none shown when unset.
    TPrompts* Prompts = nullptr;

    // ---- Other fields ----
    bool RasAvailable = false;
    TRasConn ConnectionHandle = 0;  // the dial or connection held; 0 when none
    int AttemptCount = 0;
    int LinkState = 0;              // the last connection state read
    QString DeviceType, DeviceName; // the device in use
    QStringList Entries;            // phonebook entry names
    QStringList Connections;        // active connection names
    QTimer* RedialTimer = nullptr;  // RedialPause seconds
    QTimer* LinkTimer = nullptr;    // 500 ms

    // ---- Operations ----
    void EnumEntries();
    bool LoadEntry(const QString& name = QString());
    void Dial();
    // Ends the dial or connection held. Returns at once (0, or the service's refusal); once the
    // line is released, OnNotify(0, "Disconnected") and OnDisconnect(8193, "Disconnected.")
    // follow when a connection was held.
    int HangUp();
    bool EnumConnections();
    TRasConn FindConnection(const QString& name);

    // True while a hang-up waits for the service to release the line.
    bool HangUpPending() const { return hangUpsPending_ > 0; }

private:
    enum class TAfterHangUp { Nothing, RaiseDisconnected };

    void Attempt();
    void DialEvent(TRasConn handle, const TDialStage& stage);
    void ConnectedStep();
    [[nodiscard]] bool FailureStep(int code, const QString& text);
    void LinkTimerTick();
    void RedialTimerTick();
    int HangUpLine(TAfterHangUp after);
    void LineReleased(TAfterHangUp after);
    void ShowError(const QString& text);

    // Raises the event when set; false when the handler deleted the component. The handler runs
    // from a copy: deleting the component destroys the member it was called through.
    template <typename TEvent, typename... TArgs>
    [[nodiscard]] bool Raise(const TEvent& event, TArgs&&... args)
    {
        if (!event)
            return true;
        const TEvent handler = event;
        QPointer<TTapi> alive(this);
        handler(std::forward<TArgs>(args)...);
        return !alive.isNull();
    }
    [[nodiscard]] bool Notify(int error, const QString& text) { return Raise(OnNotify, error, text); }

    std::unique_ptr<TDialBackend> backend_;
    int redialPause_ = 10;
    int hangUpsPending_ = 0;
    bool attemptWaiting_ = false;  // a redial waits for the previous line to be released
};

} // namespace corvane::dialup
