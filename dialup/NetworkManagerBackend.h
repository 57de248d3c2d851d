#pragma once
// The dial-up service on Linux desktops: NetworkManager over D-Bus. Its connection profiles of the
// dial-up kinds (modem, mobile broadband, PPPoE, ADSL, Bluetooth dial-up, VPN) are the phonebook,
// activating a profile is dialling, the device's and the active connection's state changes are the
// dial stages (table in NetworkManagerBackend.cpp), deactivating it is hanging up.
#include "dialup/DialBackend.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace corvane::dialup {

class TNetworkManagerBackend : public QObject, public TDialBackend {
    Q_OBJECT
public:
    explicit TNetworkManagerBackend(const QDBusConnection& bus);
    ~TNetworkManagerBackend() override;

    // True when NetworkManager holds its name on `bus`.
    static bool Answers(const QDBusConnection& bus);

    bool Available() const override { return true; }
    int EnumEntries(QStringList& entries, QString& errorText) override;
    bool GetEntryDialParams(const QString& entry, TEntryDialParams& params) override;
    int Dial(const QString& entry, const QString& phoneNumber, TStageSink sink, TRasConn& handle,
             QString& errorText) override;
    void GetConnectStatus(TRasConn handle, TStatusReply reply) override;
    int HangUp(TRasConn handle, TDone done) override;
    bool EnumConnections(QList<TActiveConnection>& connections) override;

private Q_SLOTS:
    void DeviceStateChanged(const QDBusMessage& message);
    void ActiveStateChanged(const QDBusMessage& message);

private:
    struct TProfile {
        QString Path;
        QString Id;
        QString Type;
        QVariantMap Settings;  // without secrets: NetworkManager never hands them out here
    };
    // One dial from the request to its end (hang-up, or the handle is dropped).
    struct TDial {
        QString Entry;
        QString ActivePath;  // empty until NetworkManager answers the activation
        QString DevicePath;  // empty when the profile needs no device of its own (VPN)
        QString DeviceType, DeviceName;
        TStageSink Sink;     // empty once the dial is hung up
        int LastStage = -1;
        bool Connected = false;
        bool Pending = true;  // the activation request has no answer yet
        TDone HangUpDone;     // a hang-up that waits for the activation answer
    };

    QList<TProfile> Profiles(bool* ok);
    std::optional<TProfile> FindProfile(const QString& entry);
    QString DeviceFor(const QString& profilePath);
    TRasConn HandleFor(const QString& activePath);
    void ActivationAnswered(TRasConn handle, QDBusPendingCallWatcher* watcher);
    void ActiveState(TRasConn handle, uint state, uint reason);
    void Deliver(TRasConn handle, const TDialStage& stage);
    void DeliverStage(TRasConn handle, int state);
    void Deactivate(const QString& activePath, TDone done);
    // The active connection's state, later; nothing when it is gone.
    void AskActiveState(const QString& activePath, std::function<void(std::optional<uint>)> answer);
    void WaitReleased(const QString& activePath, TDone done, int triesLeft);
    void WatchDevice(const QString& devicePath);
    void WatchActive(const QString& activePath);

    QDBusConnection bus_;
    QHash<TRasConn, TDial> dials_;
    QHash<QString, TRasConn> handles_;  // active connection path -> handle
    TRasConn nextHandle_ = 1;
    QSet<QString> watchedDevices_, watchedActive_;
};

} // namespace corvane::dialup
