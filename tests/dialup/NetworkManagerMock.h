#pragma once
// A private message bus (dbus-daemon) with a NetworkManager stand-in on it (python3-dbusmock's
// networkmanager template), both started here and stopped by their process ids. The stand-in is
// scripted through dbusmock's own interface: devices, profiles, and how an activation goes.
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <cstdint>
#include <memory>

namespace corvane::test {

class TNetworkManagerMock {
public:
    // NetworkManager device and active-connection states the scripts use.
    enum : uint { devDisconnected = 30, devPrepare = 40, devConfig = 50, devNeedAuth = 60, devIpConfig = 70,
                  devIpCheck = 80, devActivated = 100, devFailed = 120 };
    enum : uint { acActivating = 1, acActivated = 2, acDeactivated = 4 };

    // One step of a scripted activation, played 20 ms after the one before.
    struct TStep {
        enum Kind : std::uint8_t { Device, Active, Gone } kind;
        uint state = 0;
        uint reason = 0;
    };

    TNetworkManagerMock();
    ~TNetworkManagerMock();

    // Starts the bus and, with `networkManager`, the stand-in. False with `why` when a program is
    // missing (`missingPackage` then names its Debian package) or did not come up in time.
    bool Start(bool networkManager, QString* why, QString* missingPackage);
    void Stop();

    // The test's own connection to the private bus.
    QDBusConnection Bus() const;

    // A device of the modem kind (interface `iface`), disconnected; returns its object path.
    QString AddModem(const QString& name, const QString& iface);
    // A wired device, already carrying `state`.
    QString AddEthernet(const QString& name, const QString& iface, uint state = devActivated);
    // A profile of `type` ("gsm", "pppoe", "vpn", "802-3-ethernet", ...) whose `type` section holds
    // `kind`; `device` (when given) can carry it. Returns the profile's object path.
    QString AddProfile(const QString& id, const QString& type, const QVariantMap& kind = {},
                       const QString& device = QString());
    // Activates a profile the way the template does (at once, no stages); returns the active path.
    QString ActivateNow(const QString& profile, const QString& device);

    // Every later ActivateConnection answers with a new active connection (activating) and then
    // plays `steps` on the device and the active connection.
    void ScriptActivation(const QList<TStep>& steps);
    // Every later ActivateConnection is refused with this D-Bus error.
    void RefuseActivation(const QString& errorName, const QString& message);
    // The active connection and its device end as when the line drops.
    void DropLink(const QString& device, const QString& active);

    QStringList ActiveConnections() const;
    // The methods the stand-in's manager object was called with, in order ("ActivateConnection").
    QStringList ManagerCalls() const;

private:
    QDBusMessage CallMock(const QString& path, const QString& method, const QVariantList& args) const;
    bool WaitForName(int ms);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> bus_, mock_;
    QString address_;
    QString connectionName_;
};

// The steps of a dial that gets through, and of one that meets a busy line.
QList<TNetworkManagerMock::TStep> SuccessfulDial();
QList<TNetworkManagerMock::TStep> BusyLine();

} // namespace corvane::test
