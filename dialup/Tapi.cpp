#include "dialup/Tapi.h"

#include "dialup/TapiTexts.h"
#include "platform/Prompts.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace corvane::dialup {

namespace {
constexpr int kLinkInterval = 500;   // ms between two looks at an established link
constexpr int kMaxRedialPause = 60;  // seconds
constexpr int kMaxEntries = 100;     // room the phonebook listing has
constexpr int kMaxErrorText = 100;   // characters of a service error text that are shown
} // namespace

TTapi::TTapi(QObject* owner) : TTapi(MakeSystemDialBackend(), owner) {}

TTapi::TTapi(std::unique_ptr<TDialBackend> backend, QObject* owner)
    : QObject(owner), backend_(backend ? std::move(backend) : std::make_unique<TUnavailableBackend>())
{
    RedialTimer = new QTimer(this);
    RedialTimer->setSingleShot(true);
    RedialTimer->setInterval(redialPause_ * 1000);
    connect(RedialTimer, &QTimer::timeout, this, [this] { RedialTimerTick(); });
    LinkTimer = new QTimer(this);
    LinkTimer->setSingleShot(true);
    LinkTimer->setInterval(kLinkInterval);
    connect(LinkTimer, &QTimer::timeout, this, [this] { LinkTimerTick(); });

    RasAvailable = backend_->Available();
    if (RasAvailable)
        EnumEntries();
}

// A handler may delete the component while the backend is still delivering the event that
// called it: a backend that lives on the event loop goes at its next turn, and whatever it still
// delivers finds the component gone (every callback holds a guard).
TTapi::~TTapi()
{
    if (auto* object = dynamic_cast<QObject*>(backend_.get())) {
        backend_.release();
        object->deleteLater();
    }
}

void TTapi::SetRedialPause(int seconds)
{
    redialPause_ = std::clamp(seconds, 0, kMaxRedialPause);
    RedialTimer->setInterval(redialPause_ * 1000);
}

void TTapi::EnumEntries()
{
    if (!RasAvailable)
        return;
    QStringList names;
    QString errorText;
    const int code = backend_->EnumEntries(names, errorText);
    if (code != 0) {
        ShowError(QStringLiteral("RasEnumEntries failed (%1).").arg(code));
        return;
    }
    Entries = names.mid(0, kMaxEntries);
}

bool TTapi::LoadEntry(const QString& name)
{
    if (!RasAvailable)
        return false;
    if (!name.isEmpty())
        EntryName = name;
    if (EntryName.isEmpty()) {
        ShowError(QStringLiteral("Entry name not specified!"));
        return false;
    }
    TEntryDialParams params;
    if (!backend_->GetEntryDialParams(EntryName, params))
        return false;
    UserName = params.UserName;
    PhoneNumber = params.PhoneNumber;
    Domain = params.Domain;
    CallbackNumber = params.CallbackNumber;
    return true;
}

void TTapi::Dial()
{
    AttemptCount = 0;
    Attempt();
}

// One dialling attempt. A redial that comes while the previous line is still being released
// waits for the release: the service refuses a second dial of a line it has not let go.
void TTapi::Attempt()
{
    if (!RasAvailable)
        return;
    if (HangUpPending()) {
        attemptWaiting_ = true;
        return;
    }
    attemptWaiting_ = false;
    ConnectionHandle = 0;
    if (!Notify(0, QStringLiteral("Dialing %1...").arg(EntryName)))
        return;
    QPointer<TTapi> alive(this);
    // The handle is known once Dial returns; stages never arrive inside the call.
    auto dialled = std::make_shared<TRasConn>(0);
    TRasConn handle = 0;
    QString errorText;
    const int code = backend_->Dial(
        EntryName, PhoneNumber,
        [alive, dialled](const TDialStage& stage) {
            if (alive)
                alive->DialEvent(*dialled, stage);
        },
        handle, errorText);
    if (code == 0) {
        *dialled = handle;
        ConnectionHandle = handle;
        return;
    }
    const QString text = errorText.left(kMaxErrorText);
    if (!Notify(code, QStringLiteral("ERROR: ") + text))
        return;
    HangUp();
    if (!alive)
        return;
    (void)FailureStep(code, QStringLiteral("Error connecting: ") + text);
}

void TTapi::DialEvent(TRasConn handle, const TDialStage& stage)
{
    if (handle == 0 || handle != ConnectionHandle)
        return;
    if (stage.Refused) {
        // The service turned the request down before any stage: as when the dial call fails.
        const QString text = stage.ErrorText.left(kMaxErrorText);
        QPointer<TTapi> alive(this);
        if (!Notify(stage.Error, QStringLiteral("ERROR: ") + text))
            return;
        HangUpLine(TAfterHangUp::Nothing);
        if (alive)
            (void)FailureStep(stage.Error, QStringLiteral("Error connecting: ") + text);
        return;
    }
    const QString text = stage.Error != 0
        ? QStringLiteral("ERROR: ") + stage.ErrorText.left(kMaxErrorText)
        : StageText(stage.State);
    if (!Notify(stage.Error, text))
        return;
    if (stage.Error != 0) {
        (void)FailureStep(stage.Error, text);
        return;
    }
    if (stage.State == rsConnectDevice) {
        DeviceType = stage.DeviceType;
        DeviceName = stage.DeviceName;
        if (!Notify(0, QStringLiteral("Using %1: %2").arg(DeviceType, DeviceName)))
            return;
    }
    if (stage.State == rsConnected)
        ConnectedStep();
    else if (stage.State == rsDisconnected)
        (void)Raise(OnDisconnect, rsDisconnected, QStringLiteral("Disconnected."));
}

void TTapi::ConnectedStep()
{
    LinkState = rsConnected;
    if (!Raise(OnConnect, this))
        return;
    if (ConnectionHandle != 0)
        LinkTimer->start();
}

// The link is looked at every half second while it is held; the timer runs again only after the
// answer, so a slow service never has two questions outstanding.
void TTapi::LinkTimerTick()
{
    LinkTimer->stop();
    if (ConnectionHandle == 0)
        return;
    QPointer<TTapi> alive(this);
    const TRasConn asked = ConnectionHandle;
    backend_->GetConnectStatus(asked, [alive, asked](const TConnStatus& status) {
        if (!alive || alive->ConnectionHandle != asked)
            return;
        if (status.State != 0) {
            alive->LinkState = status.State;
            alive->LinkTimer->start();
            return;
        }
        alive->LinkState = 0;
        alive->HangUpLine(TAfterHangUp::Nothing);
        if (alive)
            (void)alive->Raise(alive->OnDisconnect, 0, QStringLiteral("Connection to server lost."));
    });
}

bool TTapi::FailureStep(int code, const QString& text)
{
    QPointer<TTapi> alive(this);
    ++AttemptCount;
    HangUpLine(TAfterHangUp::Nothing);
    if (!alive)
        return false;
    if (AttemptCount > RedialAttempts)
        return Raise(OnConnectFail, code, text);
    if (!Notify(code, QStringLiteral("Retrying in %1 seconds...").arg(redialPause_)))
        return false;
    RedialTimer->start(redialPause_ * 1000);
    return true;
}

void TTapi::RedialTimerTick()
{
    RedialTimer->stop();
    Attempt();
}

int TTapi::HangUp()
{
    attemptWaiting_ = false;
    return HangUpLine(ConnectionHandle != 0 ? TAfterHangUp::RaiseDisconnected : TAfterHangUp::Nothing);
}

// Ends what is held without waiting: the service reports the release later, and only then may
// the line be dialled again.
int TTapi::HangUpLine(TAfterHangUp after)
{
    LinkTimer->stop();
    int result = 0;
    if (RasAvailable) {
        QPointer<TTapi> alive(this);
        if (!Notify(0, QStringLiteral("Disconnecting...")))
            return 0;
        if (ConnectionHandle != 0) {
            ++hangUpsPending_;
            result = backend_->HangUp(ConnectionHandle, [alive, after] {
                if (alive)
                    alive->LineReleased(after);
            });
        }
    }
    ConnectionHandle = 0;
    RedialTimer->stop();
    return result;
}

void TTapi::LineReleased(TAfterHangUp after)
{
    hangUpsPending_ = std::max(0, hangUpsPending_ - 1);
    if (after == TAfterHangUp::RaiseDisconnected) {
        if (!Notify(0, StageText(rsDisconnected)))
            return;
        if (!Raise(OnDisconnect, rsDisconnected, QStringLiteral("Disconnected.")))
            return;
    }
    if (attemptWaiting_ && !HangUpPending())
        Attempt();
}

bool TTapi::EnumConnections()
{
    if (!RasAvailable)
        return false;
    QList<TActiveConnection> active;
    if (!backend_->EnumConnections(active))
        return false;
    if (active.isEmpty())
        return true;
    Connections.clear();
    for (const TActiveConnection& connection : active)
        if (connection.State != 0)
            Connections.append(connection.EntryName);
    return true;
}

TRasConn TTapi::FindConnection(const QString& name)
{
    if (!RasAvailable)
        return 0;
    QList<TActiveConnection> active;
    if (!backend_->EnumConnections(active))
        return 0;
    for (const TActiveConnection& connection : active)
        if (connection.EntryName.compare(name, Qt::CaseInsensitive) == 0)
            return connection.Handle;
    return 0;
}

void TTapi::ShowError(const QString& text)
{
    if (Prompts)
        Prompts->ShowError(text);
}

} // namespace corvane::dialup
