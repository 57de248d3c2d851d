/*
 * Runs a throwaway dbus-daemon from a temporary directory and, when asked, python3-dbusmock's
 * networkmanager template on it, then drives that mock over D-Bus. Start must come first: it sets
 * the bus address and the named Qt connection that Bus, CallMock and every query go through. Stop
 * ends the mock, the connection and the daemon in that order. Devices, profiles and active
 * connections are made through dbusmock's own Mock interface. ScriptActivation and
 * RefuseActivation replace the manager's ActivateConnection with Python that runs inside the mock,
 * and the queries read the manager's properties and recorded calls back.
 */
#include "NetworkManagerMock.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>

namespace corvane::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kMainPath = QStringLiteral("/org/freedesktop");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsIface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kDeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kMockIface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kPropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");
// Debian's interpreter: the one python3-dbusmock installs its module for.
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kDbusmockModule = QStringLiteral("/usr/lib/python3/dist-packages/dbusmock/__init__.py");
constexpr int kStartMs = 15000;
constexpr int kStopMs = 5000;

using TSettings = QMap<QString, QVariantMap>;

// A test that crashes leaves no bus or stand-in behind: each ends with the test process.
void EndWithParent(QProcess& process)
{
    // The modifier runs in the child between fork and exec, so PR_SET_PDEATHSIG makes the kernel
    // send it SIGTERM when its parent goes, even if the test crashes and never reaches Stop.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// A null or already stopped process is only released. A running one gets SIGTERM, then SIGKILL if
// it has not ended within kStopMs. The pointer is reset in every case, so a second call does
// nothing.
void StopProcess(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();  // SIGTERM to the process id it was started with
        if (!process->waitForFinished(kStopMs)) {
            process->kill();
            process->waitForFinished(kStopMs);
        }
    }
    process.reset();
}

// Turns the steps into the Python list the activation code unpacks, one (kind, state, reason)
// tuple each: {Device, 40, 0} and {Gone} give "[('dev', 40, 0), ('gone', 0, 0)]", since Gone
// leaves state and reason at zero.
QString StepsLiteral(const QList<TNetworkManagerMock::TStep>& steps)
{
    QStringList items;
    for (const auto& step : steps) {
        const char* kind = step.kind == TNetworkManagerMock::TStep::Device ? "dev"
            : step.kind == TNetworkManagerMock::TStep::Active             ? "ac"
                                                                           : "gone";
        items << QStringLiteral("('%1', %2, %3)").arg(QLatin1String(kind)).arg(step.state).arg(step.reason);
    }
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

TNetworkManagerMock::TNetworkManagerMock()
{
    // The static counter gives every mock in the process its own Qt connection name, so a later
    // instance never picks up a named connection an earlier one registered.
    static int count = 0;
    connectionName_ = QStringLiteral("corvane-dialup-test-%1").arg(++count);
    qDBusRegisterMetaType<TSettings>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
}

TNetworkManagerMock::~TNetworkManagerMock() { Stop(); }

// Both out-pointers are written without a check and must be valid. missingPackage is set only for
// the two missing-program failures, why for every failure. Processes already started stay up after
// a failure until Stop or the destructor ends them.
bool TNetworkManagerMock::Start(bool networkManager, QString* why, QString* missingPackage)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        *missingPackage = QStringLiteral("dbus-daemon");
        *why = QStringLiteral("dbus-daemon is not installed (package dbus-daemon)");
        return false;
    }
    if (networkManager && (!QFileInfo::exists(kPython) || !QFileInfo::exists(kDbusmockModule))) {
        *missingPackage = QStringLiteral("python3-dbusmock");
        *why = QStringLiteral("python3-dbusmock is not installed");
        return false;
    }
    bus_ = std::make_unique<QProcess>();
    bus_->setProgram(daemon);
    EndWithParent(*bus_);
    // --nofork keeps the daemon the QProcess's own child, so terminate reaches it.
    // --print-address=1 writes the bus address to standard output for the read below. The socket
    // sits in this instance's temporary directory, so each mock has a bus of its own.
    bus_->setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:path=%1/bus").arg(dir_.path())});
    bus_->setStandardErrorFile(dir_.filePath(QStringLiteral("bus.log")));
    bus_->start();
    QDeadlineTimer deadline(kStartMs);
    // Polls in 100 ms slices until the address line arrives, the daemon exits or kStartMs runs
    // out; in the last two cases readLine gives nothing and the empty check fails Start.
    while (!bus_->canReadLine() && bus_->state() != QProcess::NotRunning && !deadline.hasExpired())
        bus_->waitForReadyRead(100);
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
    if (address_.isEmpty()) {
        *why = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
    if (!bus.isConnected()) {
        *why = QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();
        return false;
    }
    if (!networkManager)
        return true;

    mock_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The networkmanager template serves on the system bus, so only the mock's system bus address
    // is pointed at the private daemon; the rest of its environment is the test's own.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    mock_->setProcessEnvironment(env);
    mock_->setProgram(kPython);
    EndWithParent(*mock_);
    mock_->setArguments({QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                         QStringLiteral("networkmanager")});
    mock_->setStandardOutputFile(dir_.filePath(QStringLiteral("mock.log")));
    mock_->setStandardErrorFile(dir_.filePath(QStringLiteral("mock.err")));
    mock_->start();
    if (!WaitForName(kStartMs)) {
        *why = QStringLiteral("the NetworkManager stand-in did not come up");
        return false;
    }
    return true;
}

bool TNetworkManagerMock::WaitForName(int ms)
{
    QDeadlineTimer deadline(ms);
    const QDBusConnection bus = Bus();
    // The loop gives up as soon as the mock process exits, since the name can then never appear;
    // waitForFinished(50) serves as a 50 ms pause that ends early if the process does.
    while (!deadline.hasExpired() && mock_->state() != QProcess::NotRunning) {
        const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
        if (registered.isValid() && registered.value())
            return true;
        mock_->waitForFinished(50);
    }
    return false;
}

// The mock goes first, while its bus is still there. The connection is dropped only when Start got
// an address, the point from which the name was used; clearing it makes a second Stop skip that
// step.
void TNetworkManagerMock::Stop()
{
    StopProcess(mock_);
    if (!address_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
    StopProcess(bus_);
    address_.clear();
}

QDBusConnection TNetworkManagerMock::Bus() const { return QDBusConnection(connectionName_); }

// A blocking call on dbusmock's Mock interface of the object at path. A D-Bus error comes back as
// a reply with no arguments, so the callers' value(0) reads as empty.
QDBusMessage TNetworkManagerMock::CallMock(const QString& path, const QString& method, const QVariantList& args) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, kMockIface, method);
    message.setArguments(args);
    return Bus().call(message);
}

QString TNetworkManagerMock::AddEthernet(const QString& name, const QString& iface, uint state)
{
    const QDBusMessage reply = CallMock(kMainPath, QStringLiteral("AddEthernetDevice"), {name, iface, int(state)});
    return reply.arguments().value(0).toString();
}

QString TNetworkManagerMock::AddModem(const QString& name, const QString& iface)
{
    const QString path = AddEthernet(name, iface, devDisconnected);
    CallMock(kMainPath, QStringLiteral("SetProperty"),
             {path, kDeviceIface, QStringLiteral("DeviceType"), QVariant::fromValue(QDBusVariant(uint(8)))});
    return path;
}

QString TNetworkManagerMock::AddProfile(const QString& id, const QString& type, const QVariantMap& kind,
                                        const QString& device)
{
    // The connection section gets a fresh UUID on every call, so two profiles with the same id
    // stay distinct. For type "gsm" a non-empty kind goes under settings["gsm"].
    TSettings settings;
    settings[QStringLiteral("connection")] = {
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    if (!kind.isEmpty())
        settings[type] = kind;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kSettingsPath, kSettingsIface,
                                                          QStringLiteral("AddConnection"));
    message.setArguments({QVariant::fromValue(settings)});
    const QString path = Bus().call(message).arguments().value(0).value<QDBusObjectPath>().path();
    // Read, append, write back: AvailableConnections is fetched through Properties.Get and set
    // again through the Mock interface. Profiles added to one device one after another therefore
    // all stay listed. On an error reply the path is empty and the device is left alone.
    if (!device.isEmpty() && !path.isEmpty()) {
        QDBusMessage get = QDBusMessage::createMethodCall(kService, device, kPropertiesIface, QStringLiteral("Get"));
        get.setArguments({kDeviceIface, QStringLiteral("AvailableConnections")});
        const QVariant current = Bus().call(get).arguments().value(0).value<QDBusVariant>().variant();
        QList<QDBusObjectPath> available = qdbus_cast<QList<QDBusObjectPath>>(current);
        available.append(QDBusObjectPath(path));
        CallMock(kMainPath, QStringLiteral("SetProperty"),
                 {device, kDeviceIface, QStringLiteral("AvailableConnections"),
                  QVariant::fromValue(QDBusVariant(QVariant::fromValue(available)))});
    }
    return path;
}

QString TNetworkManagerMock::ActivateNow(const QString& profile, const QString& device)
{
    // The static counter is shared by every mock in the process and names the active connections
    // up1, up2 and so on. They start in state acActivated, with "/" as the specific object.
    static int count = 0;
    const QDBusMessage reply = CallMock(
        kMainPath, QStringLiteral("AddActiveConnection"),
        {QStringList{device}, profile, QStringLiteral("/"), QStringLiteral("up%1").arg(++count), uint(acActivated)});
    return reply.arguments().value(0).toString();
}

// Installs Python as the body of ActivateConnection, replacing any earlier one. Each call then
// makes an active connection named dial1, dial2 and so on in state 1 (acActivating), ties it to
// the device unless the device is "/", and returns its path as ret. A 20 ms GLib timer then plays
// one step per tick.
void TNetworkManagerMock::ScriptActivation(const QList<TStep>& steps)
{
    // Inside the mock, args holds the call's arguments and objects the mock's objects. tick keeps
    // its position in the mutable default dict at, so the position survives between timer calls. A
    // dev step sets the device State and emits StateChanged with the old state, an ac step does
    // the same on the active connection, and gone removes it. Returning False stops the timer
    // after the last step.
    const QString code = QStringLiteral(R"(import dbus
from gi.repository import GLib
AC = 'org.freedesktop.NetworkManager.Connection.Active'
DEV = 'org.freedesktop.NetworkManager.Device'
main = objects['/org/freedesktop']
main.dials = getattr(main, 'dials', 0) + 1
dev = str(args[1])
path = str(main.AddActiveConnection([], args[0], args[2], 'dial%d' % main.dials, dbus.UInt32(1)))
objects[path].Set(AC, 'Devices', dbus.Array([dbus.ObjectPath(dev)] if dev != '/' else [], signature='o'))
def tick(at={'i': 0}, main=main, path=path, dev=dev, objects=objects, dbus=dbus, AC=AC, DEV=DEV, steps=STEPS):
    if at['i'] >= len(steps):
        return False
    kind, state, reason = steps[at['i']]
    at['i'] += 1
    if kind == 'dev' and dev != '/':
        d = objects[dev]
        old = d.Get(DEV, 'State')
        d.Set(DEV, 'State', dbus.UInt32(state))
        d.EmitSignal(DEV, 'StateChanged', 'uuu', [dbus.UInt32(state), old, dbus.UInt32(reason)])
    elif kind == 'ac' and path in objects:
        a = objects[path]
        a.Set(AC, 'State', dbus.UInt32(state))
        a.EmitSignal(AC, 'StateChanged', 'uu', [dbus.UInt32(state), dbus.UInt32(reason)])
    elif kind == 'gone' and path in objects and dev != '/':
        main.RemoveActiveConnection(dev, path)
    return at['i'] < len(steps)
GLib.timeout_add(20, tick)
ret = dbus.ObjectPath(path)
)").replace(QStringLiteral("STEPS"), StepsLiteral(steps));
    // STEPS is already replaced by StepsLiteral's list, so the steps are fixed once installed;
    // only a later ScriptActivation or RefuseActivation changes them.
    CallMock(kManagerPath, QStringLiteral("AddMethod"),
             {kManagerIface, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"), QStringLiteral("o"), code});
}

void TNetworkManagerMock::RefuseActivation(const QString& errorName, const QString& message)
{
    // The body only raises, so every ActivateConnection call ends in a D-Bus error reply carrying
    // errorName and message.
    const QString code = QStringLiteral("import dbus\nraise dbus.exceptions.DBusException('%1', name='%2')")
                             .arg(message, errorName);
    CallMock(kManagerPath, QStringLiteral("AddMethod"),
             {kManagerIface, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"), QStringLiteral("o"), code});
}

void TNetworkManagerMock::DropLink(const QString& device, const QString& active)
{
    CallMock(kMainPath, QStringLiteral("RemoveActiveConnection"), {device, active});
}

QStringList TNetworkManagerMock::ActiveConnections() const
{
    // The reply wraps the path list in a variant, which is unwrapped before qdbus_cast; a failed
    // call yields an empty list.
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kManagerPath, kPropertiesIface, QStringLiteral("Get"));
    get.setArguments({kManagerIface, QStringLiteral("ActiveConnections")});
    const QVariant value = Bus().call(get).arguments().value(0).value<QDBusVariant>().variant();
    QStringList paths;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value))
        paths << path.path();
    return paths;
}

QStringList TNetworkManagerMock::ManagerCalls() const
{
    // GetCalls returns the manager object's recorded calls as (time, method, arguments)
    // structures. Only the method names are kept, in call order, and an error reply reads as no
    // calls.
    const QDBusMessage reply = CallMock(kManagerPath, QStringLiteral("GetCalls"), {});
    QStringList methods;
    if (reply.arguments().isEmpty())
        return methods;
    const QDBusArgument calls = reply.arguments().at(0).value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        qulonglong when = 0;
        QString method;
        QVariantList args;
        calls.beginStructure();
        calls >> when >> method >> args;
        calls.endStructure();
        methods << method;
    }
    calls.endArray();
    return methods;
}

QList<TNetworkManagerMock::TStep> SuccessfulDial()
{
    using S = TNetworkManagerMock::TStep;
    using M = TNetworkManagerMock;
    // Five device stages from prepare to activated, then the active connection turns activated. At
    // 20 ms a tick the link is up about 120 ms after the call, with every reason at 0.
    return {{S::Device, M::devPrepare}, {S::Device, M::devConfig},    {S::Device, M::devIpConfig},
            {S::Device, M::devIpCheck}, {S::Device, M::devActivated}, {S::Active, M::acActivated}};
}

// After the busy failure and the deactivation, the gone step removes the active connection, so the
// manager's list is back to what it was before the dial.
QList<TNetworkManagerMock::TStep> BusyLine()
{
    using S = TNetworkManagerMock::TStep;
    using M = TNetworkManagerMock;
    // 23: the modem found the line busy; 3: the active connection ended because its device did.
    return {{S::Device, M::devPrepare}, {S::Device, M::devFailed, 23}, {S::Active, M::acDeactivated, 3},
            {S::Gone}};
}

} // namespace corvane::test
