/*
 * Presents NetworkManager's dial-up and VPN profiles, their activations and their state signals
 * through the TDialBackend contract, using the stage and error numbering laid out in the table
 * below. Profile lookups, device lookups and connection lists are blocking D-Bus calls, while
 * activation, deactivation and state queries run asynchronously and answer through watchers
 * parented to the backend. Each dial is kept in dials_ under a handle from nextHandle_, and
 * handles_ maps an active connection's object path to its handle so that StateChanged signals find
 * their dial. Stages reach the sink only through DeliverStage and Deliver, which drop anything
 * once the dial is connected or hung up. Hang-up deactivates the active connection and then polls
 * until it is gone before running the caller's completion.
 */
#include "dialup/NetworkManagerBackend.h"

#include "dialup/TapiTexts.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>
#include <array>
#include <optional>
#include <utility>

// How NetworkManager's states read as dial stages.
//
//   NetworkManager                                   stage (state, text)
//   ----------------------------------------------   ------------------------------------------
//   ActivateConnection request sent                  0  "Opening port"
//   request answered (active connection ACTIVATING)  1  "Port opened"
//   device PREPARE (40)                              2  "Connecting device", then
//                                                       "Using <device type>: <interface>"
//   device CONFIG (50)                               3  "Device connected"
//   device NEED_AUTH (60)                            5  "Start authenticating"
//   device IP_CONFIG (70) (PPP authenticates and     10 "Authentication: projecting"
//     negotiates its addresses here)
//   device IP_CHECK (80)                             18 "Projected"
//   device SECONDARIES (90)                          21 "Logging on network"
//   active connection ACTIVATED (2)                  8192 "Connected" (the link is up)
//   device FAILED (120) while dialling               error: the device's state reason
//   active connection DEACTIVATED (4) while dialling error: the active connection's reason
//   request refused (D-Bus error reply)              error 2000, the service's message
//
// Device states 100 (ACTIVATED: the active connection decides), 110 (DEACTIVATING) and those
// below 40 give no stage. A VPN profile has no device of its own and reads 0, 1, 8192.
//
// A connection's status (the link watch, EnumConnections): active connection ACTIVATING 1,
// ACTIVATED 8192; DEACTIVATING, DEACTIVATED or gone 0.
//
// Error codes: a device state reason is its own number (1..99); an active connection's state
// reason is 1000 + its number; 2000 a request the service refused; 2001 an entry that does not
// exist.

namespace corvane::dialup {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsIface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfileIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kDeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kPropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNoObject = QStringLiteral("/");

// Every call made through Call blocks the caller for up to this long when NetworkManager does not
// answer.
constexpr int kCallTimeout = 5000;     // ms: a local service answers at once or has hung
constexpr int kReleasePoll = 100;      // ms between two looks at a line being released
// With the poll above, a line is declared released after at most 50 state queries and 49 pauses of
// 100 ms, about five seconds plus the time the queries take.
constexpr int kReleaseTries = 50;      // then the line counts as released all the same

constexpr int kErrRefused = 2000;
constexpr int kErrNoEntry = 2001;
// Active-connection reasons are offset by this base so they cannot collide with device reasons;
// reason 10 becomes error 1010.
constexpr int kActiveReasonBase = 1000;

enum : uint {
    acActivating = 1,
    acActivated = 2,
    acDeactivating = 3,
    acDeactivated = 4,
};

enum : uint {
    dsPrepare = 40,
    dsConfig = 50,
    dsNeedAuth = 60,
    dsIpConfig = 70,
    dsIpCheck = 80,
    dsSecondaries = 90,
    dsFailed = 120,
};

// The profile kinds that dial: everything but the permanent links (wired, wireless, bridges...),
// so that hanging up at the end of a batch never takes the LAN down.
bool IsDialUpType(const QString& type)
{
    // Permanent links such as ethernet or wifi are left out, so they never appear as entries and
    // EnumConnections never reports them.
    static const QSet<QString> kTypes = {
        QStringLiteral("gsm"),  QStringLiteral("cdma"),      QStringLiteral("pppoe"),
        QStringLiteral("adsl"), QStringLiteral("bluetooth"), QStringLiteral("vpn"),
        QStringLiteral("wireguard"),
    };
    return kTypes.contains(type);
}

int StageOfDeviceState(uint state)
{
    switch (state) {
    // Device states that are not listed here, such as ACTIVATED or DEACTIVATING, return -1, and
    // the callers then deliver no stage.
    case dsPrepare: return rsConnectDevice;
    case dsConfig: return rsDeviceConnected;
    case dsNeedAuth: return rsAuthenticate;
    case dsIpConfig: return rsAuthProject;
    case dsIpCheck: return rsProjected;
    case dsSecondaries: return rsLogonNetwork;
    default: return -1;
    }
}

int StatusOfActiveState(uint state)
{
    switch (state) {
    // DEACTIVATING, DEACTIVATED and any unknown state read as 0, which callers treat as a
    // connection that is gone.
    case acActivating: return rsPortOpened;
    case acActivated: return rsConnected;
    default: return 0;
    }
}

QString DeviceTypeName(uint type)
{
    static const std::array<const char*, 32> kNames = {
        "unknown", "ethernet", "wifi", "unknown", "unknown", "bluetooth", "mesh", "wimax",
        "modem", "infiniband", "bond", "vlan", "adsl", "bridge", "generic", "team",
        "tun", "ip-tunnel", "macvlan", "vxlan", "veth", "macsec", "dummy", "ppp",
        "ovs-interface", "ovs-port", "ovs-bridge", "wpan", "6lowpan", "wireguard", "wifi-p2p", "vrf",
    };
    // The table is indexed by the device-type number; a number past its end reads as unknown
    // instead of going out of range.
    return QString::fromLatin1(type < kNames.size() ? kNames[type] : "unknown");
}

QString DeviceReasonText(uint reason)
{
    static const QHash<uint, const char*> kTexts = {
        {1, "Unknown error"},
        {4, "The device could not be readied for configuration"},
        {5, "No IP configuration could be obtained"},
        {6, "The IP configuration is no longer valid"},
        {7, "The password or other secrets were required but not provided"},
        {12, "The PPP service failed to start"},
        {13, "The PPP service disconnected"},
        {14, "The PPP connection failed"},
        {23, "The line is busy"},
        {24, "No dial tone"},
        {25, "No carrier"},
        {26, "The dial timed out"},
        {27, "The dial failed"},
        {28, "The modem could not be initialized"},
        {29, "The access point name (APN) could not be selected"},
        {30, "The mobile network is not being searched"},
        {31, "Registration with the mobile network was denied"},
        {32, "Registration with the mobile network timed out"},
        {33, "Registration with the mobile network failed"},
        {34, "The PIN check failed"},
        {36, "The device was removed"},
        {38, "The connection profile was removed"},
        {39, "Disconnected by the user"},
        {43, "The modem was not found"},
        {44, "The Bluetooth connection failed"},
        {45, "No SIM card is inserted"},
        {46, "The SIM card needs its PIN"},
        {47, "The SIM card needs its PUK"},
        {48, "Wrong SIM card"},
        {52, "The modem service is not available"},
        {57, "The modem failed"},
        {59, "Incorrect SIM PIN"},
    };
    // A reason missing from the table still yields a text, with the number shown, so every error
    // stage carries a message.
    const char* text = kTexts.value(reason, nullptr);
    return text ? QString::fromLatin1(text) : QStringLiteral("The device failed (reason %1)").arg(reason);
}

QString ActiveReasonText(uint reason)
{
    static const QHash<uint, const char*> kTexts = {
        {2, "Disconnected by the user"},
        {3, "The device disconnected"},
        {4, "The service providing the connection stopped"},
        {5, "The IP configuration was invalid"},
        {6, "The connection attempt timed out"},
        {7, "The service providing the connection did not start in time"},
        {8, "The service providing the connection failed to start"},
        {9, "The password or other secrets were required but not provided"},
        {10, "Authentication failed"},
        {11, "The connection profile was removed"},
        {12, "A connection this one depends on failed"},
        {13, "The device could not be created"},
        {14, "The device was removed"},
    };
    const char* text = kTexts.value(reason, nullptr);
    // As with device reasons, an unlisted number falls back to a generic text that includes the
    // number.
    return text ? QString::fromLatin1(text) : QStringLiteral("The connection failed (reason %1)").arg(reason);
}

QDBusMessage Call(const QDBusConnection& bus, const QString& path, const QString& iface, const QString& method,
                  const QVariantList& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, iface, method);
    message.setArguments(args);
    // Blocks the calling thread until the reply arrives or kCallTimeout passes, so every
    // synchronous lookup in this file can stall for that long.
    return bus.call(message, QDBus::Block, kCallTimeout);
}

bool IsReply(const QDBusMessage& reply)
{
    // A reply with no arguments counts as failure, so this check fits only methods that return a
    // value, which every caller here uses it for.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

std::optional<QVariant> GetProperty(const QDBusConnection& bus, const QString& path, const QString& iface,
                                    const QString& name)
{
    const QDBusMessage reply = Call(bus, path, kPropertiesIface, QStringLiteral("Get"), {iface, name});
    if (!IsReply(reply))
        return std::nullopt;
    // Properties.Get wraps the value in a D-Bus variant, which is unwrapped here so callers
    // receive the plain value.
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

QStringList PathList(const QVariant& value)
{
    QStringList paths;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value))
        paths.append(path.path());
    return paths;
}

QString Text(const QVariantMap& setting, const QString& key) { return setting.value(key).toString(); }

// vpn.data is a string dictionary of its own.
QMap<QString, QString> StringMap(const QVariant& value)
{
    if (!value.isValid())
        return {};
    // The vpn.data dictionary arrives as a D-Bus string map that the generic variant conversion
    // would not unpack.
    return qdbus_cast<QMap<QString, QString>>(value);
}

} // namespace

TNetworkManagerBackend::TNetworkManagerBackend(const QDBusConnection& bus) : bus_(bus) {}

TNetworkManagerBackend::~TNetworkManagerBackend() = default;

bool TNetworkManagerBackend::Answers(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
    // An error reply from the bus daemon counts as not registered, the same as a definite no.
    return registered.isValid() && registered.value();
}

QList<TNetworkManagerBackend::TProfile> TNetworkManagerBackend::Profiles(bool* ok)
{
    QList<TProfile> profiles;
    const QDBusMessage reply = Call(bus_, kSettingsPath, kSettingsIface, QStringLiteral("ListConnections"));
    *ok = IsReply(reply);
    if (!*ok)
        return profiles;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0))) {
        const QDBusMessage settingsReply = Call(bus_, path.path(), kProfileIface, QStringLiteral("GetSettings"));
        if (!IsReply(settingsReply))
            continue;  // removed meanwhile, or not readable by this user
        // GetSettings returns one map per setting group; the connection group holds the profile's
        // id and type.
        const auto settings = qdbus_cast<QMap<QString, QVariantMap>>(settingsReply.arguments().at(0));
        const QVariantMap connection = settings.value(QStringLiteral("connection"));
        TProfile profile;
        profile.Path = path.path();
        profile.Id = Text(connection, QStringLiteral("id"));
        profile.Type = Text(connection, QStringLiteral("type"));
        // Profiles without a name are skipped, because the name is what callers use as the entry
        // name.
        if (profile.Id.isEmpty() || !IsDialUpType(profile.Type))
            continue;
        // Only the settings that name the line and the account are kept; whatever a profile
        // carries beside them (a password a service left in the wrong place) is not copied.
        const QVariantMap kind = settings.value(profile.Type);
        for (const char* key : {"username", "number", "apn", "service", "user-name"})
            if (kind.contains(QLatin1String(key)))
                profile.Settings.insert(QLatin1String(key), kind.value(QLatin1String(key)));
        if (profile.Type == QLatin1String("vpn")) {
            // VPN details are stored as data.<key> so they stay apart from the plain keys; a
            // gateway becomes data.gateway.
            const QMap<QString, QString> data = StringMap(kind.value(QStringLiteral("data")));
            for (const char* key : {"user", "username", "gateway", "remote", "domain"})
                if (data.contains(QLatin1String(key)))
                    profile.Settings.insert(QStringLiteral("data.") + QLatin1String(key), data.value(QLatin1String(key)));
        }
        profiles.append(profile);
    }
    return profiles;
}

std::optional<TNetworkManagerBackend::TProfile> TNetworkManagerBackend::FindProfile(const QString& entry)
{
    bool ok = false;
    // A failed profile listing returns an empty list here, so it reads the same as no matching
    // entry.
    const QList<TProfile> profiles = Profiles(&ok);
    // An exact name first: two profiles may differ in letter case only.
    for (const TProfile& profile : profiles)
        if (profile.Id == entry)
            return profile;
    for (const TProfile& profile : profiles)
        if (profile.Id.compare(entry, Qt::CaseInsensitive) == 0)
            return profile;
    return std::nullopt;
}

int TNetworkManagerBackend::EnumEntries(QStringList& entries, QString& errorText)
{
    bool ok = false;
    const QList<TProfile> profiles = Profiles(&ok);
    // A profile list that cannot be read is reported with the refused code and a text, as the
    // EnumEntries contract requires.
    if (!ok) {
        errorText = QStringLiteral("The connection profiles could not be read");
        return kErrRefused;
    }
    entries.clear();
    for (const TProfile& profile : profiles)
        entries.append(profile.Id);
    return 0;
}

bool TNetworkManagerBackend::GetEntryDialParams(const QString& entry, TEntryDialParams& params)
{
    const std::optional<TProfile> profile = FindProfile(entry);
    if (!profile)
        return false;
    const QVariantMap& s = profile->Settings;
    // Returns the first key whose value is not empty; a VPN with only data.user set therefore gets
    // that as its user name.
    auto first = [&s](std::initializer_list<const char*> keys) {
        for (const char* key : keys)
            if (!s.value(QLatin1String(key)).toString().isEmpty())
                return s.value(QLatin1String(key)).toString();
        return QString();
    };
    // The reset leaves CallbackNumber empty, because no profile setting is mapped to it.
    params = {};
    params.UserName = first({"username", "user-name", "data.user", "data.username"});
    // For a VPN the gateway or remote address stands in as the number, since it has no phone
    // number.
    params.PhoneNumber = first({"number", "data.gateway", "data.remote"});
    params.Domain = first({"data.domain"});
    return true;
}

QString TNetworkManagerBackend::DeviceFor(const QString& profilePath)
{
    const QDBusMessage reply = Call(bus_, kManagerPath, kManagerIface, QStringLiteral("GetDevices"));
    if (!IsReply(reply))
        return {};
    // One blocking property read per device; the first device whose AvailableConnections lists the
    // profile is the one used.
    for (const QDBusObjectPath& device : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0))) {
        const auto available = GetProperty(bus_, device.path(), kDeviceIface, QStringLiteral("AvailableConnections"));
        if (available && PathList(*available).contains(profilePath))
            return device.path();
    }
    // An empty path means no device offers the profile, as with a VPN, and the dial then runs
    // without a device watch.
    return {};
}

TRasConn TNetworkManagerBackend::HandleFor(const QString& activePath)
{
    auto it = handles_.constFind(activePath);
    if (it != handles_.constEnd())
        return *it;
    // Handles come from the same counter as dials, so a connection found by EnumConnections never
    // shares a handle with a dial.
    const TRasConn handle = nextHandle_++;
    handles_.insert(activePath, handle);
    return handle;
}

int TNetworkManagerBackend::Dial(const QString& entry, const QString& phoneNumber, TStageSink sink,
                                 TRasConn& handle, QString& errorText)
{
    // The number to dial is the profile's own: NetworkManager takes no number with an activation.
    Q_UNUSED(phoneNumber);
    // Clears the handle first so every early failure returns 0, which the interface defines as
    // none.
    handle = 0;
    const std::optional<TProfile> profile = FindProfile(entry);
    if (!profile) {
        errorText = QStringLiteral("The dial-up entry \"%1\" does not exist").arg(entry);
        return kErrNoEntry;
    }
    TDial dial;
    dial.Entry = profile->Id;
    dial.Sink = std::move(sink);
    dial.DevicePath = DeviceFor(profile->Path);
    if (!dial.DevicePath.isEmpty()) {
        // Watched before the request goes out, so that no stage passes unseen.
        WatchDevice(dial.DevicePath);
        if (auto type = GetProperty(bus_, dial.DevicePath, kDeviceIface, QStringLiteral("DeviceType")))
            dial.DeviceType = DeviceTypeName(type->toUInt());
        if (auto name = GetProperty(bus_, dial.DevicePath, kDeviceIface, QStringLiteral("Interface")))
            dial.DeviceName = name->toString();
    }
    // The dial is stored before the request goes out, so an answer or signal that arrives later
    // always finds it.
    handle = nextHandle_++;
    const TRasConn mine = handle;
    dials_.insert(mine, dial);

    QDBusMessage request = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerIface,
                                                          QStringLiteral("ActivateConnection"));
    // Passes the profile, the device or "/" to let NetworkManager choose one, and "/" for no
    // specific object.
    request.setArguments({QVariant::fromValue(QDBusObjectPath(profile->Path)),
                          QVariant::fromValue(QDBusObjectPath(dial.DevicePath.isEmpty() ? kNoObject : dial.DevicePath)),
                          QVariant::fromValue(QDBusObjectPath(kNoObject))});
    // The watcher is parented to the backend, so a pending answer is dropped if the backend is
    // destroyed first.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(request, kCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, mine](QDBusPendingCallWatcher* w) { ActivationAnswered(mine, w); });
    // The opening stage is posted through a zero-delay timer because the contract forbids
    // delivering stages inside Dial.
    QTimer::singleShot(0, this, [this, mine] { DeliverStage(mine, rsOpenPort); });
    return 0;
}

void TNetworkManagerBackend::ActivationAnswered(TRasConn handle, QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    auto it = dials_.find(handle);
    if (it == dials_.end())
        return;
    // Clearing Pending makes a later HangUp take the direct path instead of waiting for this
    // answer.
    it->Pending = false;
    const QDBusMessage reply = watcher->reply();
    if (!IsReply(reply)) {
        // A failed request after a hang-up only needs the caller's completion to run: no
        // activation exists to take back.
        TDone done = std::exchange(it->HangUpDone, nullptr);
        if (done) {
            dials_.erase(it);
            done();
            return;
        }
        // Sends the opening stage in case the zero-delay timer has not yet fired; DeliverStage
        // drops it if it has already gone out.
        DeliverStage(handle, rsOpenPort);
        TDialStage refused;
        refused.Error = kErrRefused;
        refused.ErrorText = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        refused.Refused = true;
        Deliver(handle, refused);
        return;
    }
    const QString activePath = reply.arguments().at(0).value<QDBusObjectPath>().path();
    it->ActivePath = activePath;
    // Registering the path maps StateChanged signals to this dial and gives GetConnectStatus its
    // lookup.
    handles_.insert(activePath, handle);
    if (TDone done = std::exchange(it->HangUpDone, nullptr)) {
        // Hung up while the request was on its way: the activation is taken back at once.
        dials_.erase(it);
        Deactivate(activePath, std::move(done));
        return;
    }
    // The watch starts only once the path is known, so states reached before this point are
    // recovered by the query below.
    WatchActive(activePath);
    DeliverStage(handle, rsOpenPort);
    DeliverStage(handle, rsPortOpened);
    // Catch up with what happened before the watch was in place.
    AskActiveState(activePath, [this, handle](std::optional<uint> state) {
        // Reason 0 is passed because a queried state carries no reason; a connection already
        // DEACTIVATED would be reported as error 1000.
        if (state)
            ActiveState(handle, *state, 0);
    });
}

void TNetworkManagerBackend::AskActiveState(const QString& activePath, std::function<void(std::optional<uint>)> answer)
{
    // The state is read asynchronously, so the caller's event loop keeps running while it waits.
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, activePath, kPropertiesIface, QStringLiteral("Get"));
    ask.setArguments({kActiveIface, QStringLiteral("State")});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answer = std::move(answer)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                // No answer: the active connection is gone (NetworkManager removes it when the
                // link has ended), or NetworkManager itself is.
                answer(IsReply(reply)
                           ? std::optional<uint>(reply.arguments().at(0).value<QDBusVariant>().variant().toUInt())
                           : std::nullopt);
            });
}

void TNetworkManagerBackend::WatchDevice(const QString& devicePath)
{
    // Each path is connected once, however many dials use it; a second connection would deliver
    // every signal twice.
    if (watchedDevices_.contains(devicePath))
        return;
    watchedDevices_.insert(devicePath);
    bus_.connect(kService, devicePath, kDeviceIface, QStringLiteral("StateChanged"), this,
                 SLOT(DeviceStateChanged(QDBusMessage)));
}

void TNetworkManagerBackend::WatchActive(const QString& activePath)
{
    if (watchedActive_.contains(activePath))
        return;
    watchedActive_.insert(activePath);
    bus_.connect(kService, activePath, kActiveIface, QStringLiteral("StateChanged"), this,
                 SLOT(ActiveStateChanged(QDBusMessage)));
}

// StateChanged(new state, old state, reason) of a device.
void TNetworkManagerBackend::DeviceStateChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // A StateChanged signal with fewer than three arguments is ignored, since the new state and
    // the reason are both needed.
    if (args.size() < 3)
        return;
    const uint state = args.at(0).toUInt();
    const uint reason = args.at(2).toUInt();
    const QString devicePath = message.path();
    for (auto it = dials_.begin(); it != dials_.end(); ++it) {
        // Only dials on this device that are not yet connected and not yet hung up are considered.
        if (it->DevicePath != devicePath || it->Connected || !it->Sink)
            continue;
        const TRasConn handle = it.key();
        if (state == dsFailed) {
            TDialStage failed;
            // A failure with reason 0 is reported as 1 so the stage always carries a nonzero error
            // and a readable text.
            failed.Error = static_cast<int>(reason != 0 ? reason : 1);
            failed.ErrorText = DeviceReasonText(reason != 0 ? reason : 1);
            Deliver(handle, failed);
        } else if (const int stage = StageOfDeviceState(state); stage >= 0) {
            DeliverStage(handle, stage);
        }
        return;  // one dial per device at a time
    }
}

// StateChanged(state, reason) of an active connection.
void TNetworkManagerBackend::ActiveStateChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // The signal must carry the state and the reason; paths without a handle belong to connections
    // this backend did not start or list.
    if (args.size() < 2)
        return;
    const auto it = handles_.constFind(message.path());
    if (it != handles_.constEnd())
        ActiveState(*it, args.at(0).toUInt(), args.at(1).toUInt());
}

void TNetworkManagerBackend::ActiveState(TRasConn handle, uint state, uint reason)
{
    auto it = dials_.find(handle);
    // Active-connection states matter only while dialling; after Connected the link watch reads
    // the state through GetConnectStatus.
    if (it == dials_.end() || it->Connected || !it->Sink)
        return;
    if (state == acActivated) {
        DeliverStage(handle, rsConnected);
    } else if (state == acDeactivated) {
        TDialStage failed;
        failed.Error = kActiveReasonBase + static_cast<int>(reason);
        failed.ErrorText = ActiveReasonText(reason);
        Deliver(handle, failed);
    }
}

void TNetworkManagerBackend::DeliverStage(TRasConn handle, int state)
{
    auto it = dials_.find(handle);
    if (it == dials_.end() || !it->Sink || it->Connected)
        return;
    // Stages only go forward: a repeated or earlier state adds nothing to the log.
    if (state != rsConnected && state <= it->LastStage)
        return;
    TDialStage stage;
    stage.State = state;
    // Only the connecting-device stage carries the device's type and interface name, read when the
    // dial started.
    if (state == rsConnectDevice) {
        stage.DeviceType = it->DeviceType;
        stage.DeviceName = it->DeviceName;
    }
    Deliver(handle, stage);
}

// The sink may hang up, dial again or delete everything: nothing of the dial is used after it.
void TNetworkManagerBackend::Deliver(TRasConn handle, const TDialStage& stage)
{
    auto it = dials_.find(handle);
    if (it == dials_.end() || !it->Sink)
        return;
    if (stage.Error == 0) {
        // Error stages leave LastStage and Connected as they are, so one dial can report several
        // errors.
        it->LastStage = stage.State;
        it->Connected = stage.State == rsConnected;
    }
    // The sink is copied before the call, so erasing the dial inside it does not destroy the
    // function while it is running.
    const TStageSink sink = it->Sink;
    sink(stage);
}

void TNetworkManagerBackend::GetConnectStatus(TRasConn handle, TStatusReply reply)
{
    // This is a reverse lookup over handles_; an unknown handle gets an empty path and is reported
    // as gone.
    const QString activePath = handles_.key(handle);
    if (activePath.isEmpty()) {
        // Even the immediate answer is posted through the event loop, so the reply never runs
        // inside this call.
        QTimer::singleShot(0, this, [reply] { reply(TConnStatus{}); });
        return;
    }
    auto dial = dials_.constFind(handle);
    // The device details are captured now, since the dial may be erased before the asynchronous
    // answer arrives.
    TConnStatus known;
    if (dial != dials_.constEnd()) {
        known.DeviceType = dial->DeviceType;
        known.DeviceName = dial->DeviceName;
    }
    AskActiveState(activePath, [reply, known](std::optional<uint> state) {
        TConnStatus status = known;
        status.State = state ? StatusOfActiveState(*state) : 0;
        reply(status);
    });
}

int TNetworkManagerBackend::HangUp(TRasConn handle, TDone done)
{
    auto it = dials_.find(handle);
    QString activePath = handles_.key(handle);
    if (it != dials_.end()) {
        // Clearing the sink first means no later stage of this handle reaches the caller,
        // whichever path the hang-up takes below.
        it->Sink = nullptr;
        // While the activation request is still unanswered there is no active path yet, so
        // ActivationAnswered finishes the hang-up.
        if (it->Pending) {
            it->HangUpDone = std::move(done);
            return 0;
        }
        // The dial's own path takes precedence; a handle known only from EnumConnections keeps the
        // path found in handles_.
        activePath = it->ActivePath;
        dials_.erase(it);
    }
    if (activePath.isEmpty()) {
        // With no active connection there is nothing to release, and done still runs later through
        // the event loop, never inside HangUp.
        QTimer::singleShot(0, this, [done = std::move(done)] {
            if (done)
                done();
        });
        return 0;
    }
    Deactivate(activePath, std::move(done));
    return 0;
}

void TNetworkManagerBackend::Deactivate(const QString& activePath, TDone done)
{
    QDBusMessage request = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerIface,
                                                          QStringLiteral("DeactivateConnection"));
    request.setArguments({QVariant::fromValue(QDBusObjectPath(activePath))});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(request, kCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, activePath, done = std::move(done)](QDBusPendingCallWatcher* w) mutable {
                w->deleteLater();
                // Whether NetworkManager took the request or knew the connection no longer,
                // the line is free once the active connection has gone.
                WaitReleased(activePath, std::move(done), kReleaseTries);
            });
}

void TNetworkManagerBackend::WaitReleased(const QString& activePath, TDone done, int triesLeft)
{
    AskActiveState(activePath, [this, activePath, triesLeft, done = std::move(done)](std::optional<uint> state) mutable {
        // Stops when the connection has vanished, reads DEACTIVATED, or the tries are used up;
        // from 50 tries that is at most 50 queries before done runs.
        if (!state || *state == acDeactivated || triesLeft <= 1) {
            // Dropping the path ends its handle, so a later GetConnectStatus on that handle
            // reports 0.
            handles_.remove(activePath);
            if (done)
                done();
            return;
        }
        QTimer::singleShot(kReleasePoll, this, [this, activePath, triesLeft, done = std::move(done)]() mutable {
            WaitReleased(activePath, std::move(done), triesLeft - 1);
        });
    });
}

bool TNetworkManagerBackend::EnumConnections(QList<TActiveConnection>& connections)
{
    // Reads the manager's list of active connections once, then makes one blocking GetAll call per
    // entry.
    const auto active = GetProperty(bus_, kManagerPath, kManagerIface, QStringLiteral("ActiveConnections"));
    if (!active)
        return false;
    connections.clear();
    for (const QString& path : PathList(*active)) {
        const QDBusMessage reply = Call(bus_, path, kPropertiesIface, QStringLiteral("GetAll"), {kActiveIface});
        if (!IsReply(reply))
            continue;  // ended meanwhile
        const auto props = qdbus_cast<QVariantMap>(reply.arguments().at(0));
        // Only dialling kinds are reported, so the LAN's permanent links never show up as
        // connections to hang up.
        if (!IsDialUpType(props.value(QStringLiteral("Type")).toString()))
            continue;
        TActiveConnection connection;
        // HandleFor gives the same handle to the same active path on every call, so handles from
        // repeated listings stay valid for HangUp.
        connection.Handle = HandleFor(path);
        connection.EntryName = props.value(QStringLiteral("Id")).toString();
        connection.State = StatusOfActiveState(props.value(QStringLiteral("State")).toUInt());
        connections.append(connection);
    }
    return true;
}

std::unique_ptr<TDialBackend> MakeDialBackend(const QDBusConnection& bus)
{
    // The check is made once; if NetworkManager starts later, the backend that was returned stays
    // the unavailable one.
    if (TNetworkManagerBackend::Answers(bus))
        return std::make_unique<TNetworkManagerBackend>(bus);
    return std::make_unique<TUnavailableBackend>();
}

std::unique_ptr<TDialBackend> MakeSystemDialBackend()
{
    return MakeDialBackend(QDBusConnection::systemBus());
}

} // namespace corvane::dialup
