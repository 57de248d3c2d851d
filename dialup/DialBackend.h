#pragma once
// The service under TTapi: the system's dial-up networking seen as a phonebook of entries, dials
// that report their stages, active connections with a status, and hang-up. Two implementations:
// NetworkManager over D-Bus (NetworkManagerBackend.h) and the unavailable service, for systems
// where nothing answers.
//
// Numbers follow the dial-up component's own conventions so that its texts and tables apply
// unchanged: connection states are the dial stages of TapiTexts.h (8192 connected, 0 gone),
// error codes are those of the backend's own table, with a readable text alongside.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QDBusConnection;

namespace corvane::dialup {

// Names a dial in progress or an active connection; 0 is none.
using TRasConn = std::uint64_t;

// What a phonebook entry stores for dialling. Passwords are never read out of the service: they
// stay in its own secret handling, which supplies them when the entry is dialled.
struct TEntryDialParams {
    QString UserName;
    QString PhoneNumber;
    QString Domain;
    QString CallbackNumber;
};

// One dial stage: a state of TapiTexts.h's table, or an error with its text.
struct TDialStage {
    int State = 0;
    int Error = 0;
    QString ErrorText;
    bool Refused = false;  // the service turned the dial request itself down
    QString DeviceType;  // the device in use, when the stage knows it (state 2)
    QString DeviceName;
};

struct TConnStatus {
    int State = 0;  // 0: the connection is gone
    QString DeviceType, DeviceName;
};

struct TActiveConnection {
    TRasConn Handle = 0;
    QString EntryName;
    int State = 0;
};

class TDialBackend {
public:
    using TStageSink = std::function<void(const TDialStage& stage)>;
    using TStatusReply = std::function<void(const TConnStatus& status)>;
    using TDone = std::function<void()>;

    virtual ~TDialBackend() = default;

    // False where the system has no dial-up service; every other call then does nothing.
    virtual bool Available() const = 0;

    // The names of the phonebook entries; 0, or an error code with `errorText`.
    virtual int EnumEntries(QStringList& entries, QString& errorText) = 0;

    // The stored dial parameters of an entry; false when there is no such entry.
    virtual bool GetEntryDialParams(const QString& entry, TEntryDialParams& params) = 0;

    // Starts dialling the entry and returns at once: 0 with `handle` set, whose stages then
    // arrive through `sink` (never inside this call) until the dial is hung up; or an error code
    // with its text when the request could not even be made.
    virtual int Dial(const QString& entry, const QString& phoneNumber, TStageSink sink, TRasConn& handle,
                     QString& errorText) = 0;

    // The status of a dial or connection, delivered later through `reply`.
    virtual void GetConnectStatus(TRasConn handle, TStatusReply reply) = 0;

    // Ends the dial or connection. Returns at once: 0 when the request went out, else an error
    // code. `done` runs once the service has released the line (never inside this call). After
    // this no stage of the handle reaches its sink.
    virtual int HangUp(TRasConn handle, TDone done) = 0;

    // The active connections with their state; false when they cannot be read.
    virtual bool EnumConnections(QList<TActiveConnection>& connections) = 0;
};

// The service that is not there.
class TUnavailableBackend : public TDialBackend {
public:
    bool Available() const override { return false; }
    int EnumEntries(QStringList&, QString&) override { return 0; }
    bool GetEntryDialParams(const QString&, TEntryDialParams&) override { return false; }
    int Dial(const QString&, const QString&, TStageSink, TRasConn& handle, QString&) override
    {
        handle = 0;
        return 0;
    }
    void GetConnectStatus(TRasConn, TStatusReply) override {}
    int HangUp(TRasConn, TDone) override { return 0; }
    bool EnumConnections(QList<TActiveConnection>&) override { return false; }
};

// NetworkManager on `bus` when it answers there, else the unavailable service.
std::unique_ptr<TDialBackend> MakeDialBackend(const QDBusConnection& bus);
// The same on the system bus (where NetworkManager lives).
std::unique_ptr<TDialBackend> MakeSystemDialBackend();

} // namespace corvane::dialup
