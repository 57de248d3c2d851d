// TTapi against NetworkManager's stand-in on a private bus: the phonebook, dials that get through,
// meet a busy line or are refused, a link that drops, hang-up, and a bus without NetworkManager.
#include "DialTestSupport.h"
#include "dialup/NetworkManagerBackend.h"
#include "dialup/TapiTexts.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <iostream>

using corvane::dialup::MakeDialBackend;
using corvane::dialup::StageText;
using corvane::dialup::TTapi;
using corvane::dialup::TUnavailableBackend;
using namespace corvane::test;

namespace {

const QString& kIsp = kIspEntry;
const QString& kSecret = kIspSecret;

// Each test gets a TTapi over the private bus with the phonebook added and a TDialLog attached.
// Unlike the dial-up uses fixture, no connection is active at the start.
class Tapi : public TPrivateBusTest {
protected:
    void SetUp() override
    {
        StartBus(true);
        if (IsSkipped() || HasFatalFailure())
            return;
        const TPhonebook book = AddPhonebook(mock);
        modem = book.modem;
        ispProfile = book.ispProfile;
        wired = book.wired;
        wiredProfile = book.wiredProfile;
        tapi = std::make_unique<TTapi>(MakeDialBackend(mock.Bus()));
        log.Attach(*tapi);
    }
    // TearDown runs before the members are destroyed; without it, log, declared after tapi, would
    // be destroyed first and tapi would outlive it.
    void TearDown() override { tapi.reset(); }

    // Dials the ISP entry through the given activation and waits for the link.
    bool DialUntilConnected()
    {
        // Scripts a successful activation, loads the ISP entry and waits for the connect event. It
        // returns false on a timeout, which callers turn into an assertion carrying Why().
        mock.ScriptActivation(SuccessfulDial());
        EXPECT_TRUE(tapi->LoadEntry(kIsp));
        tapi->Dial();
        return WaitFor([this] { return log.Has(QStringLiteral("connect")); });
    }
    QString Why() const { return (log.notices + log.events).join(QStringLiteral(" | ")); }

    QString modem, ispProfile, wired, wiredProfile;
    std::unique_ptr<TTapi> tapi;
    TDialLog log;
};

TEST_F(Tapi, PhonebookHoldsTheDialUpProfilesAndTheirParametersWithoutPasswords)
{
    EXPECT_TRUE(tapi->RasAvailable);
    // Entries lists only the dial-up profiles, in this order; the wired profile is not among them.
    EXPECT_EQ(tapi->Entries, QStringList({kIsp, QStringLiteral("DSL Line"), QStringLiteral("Office VPN")}));

    struct Row {
        const char* name;
        bool found;
        const char* entry;  // EntryName afterwards
        const char* user;
        const char* phone;
    };
    // LoadEntry matches names regardless of case ("dsl line" finds the DSL profile) and keeps the
    // name as given in EntryName. The wired profile and an unknown name are not found, and
    // Password is empty in every row.
    const Row rows[] = {
        {"Dial-Up ISP", true, "Dial-Up ISP", "alice", "*99#"},
        {"dsl line", true, "dsl line", "bob@isp", ""},
        {"Office VPN", true, "Office VPN", "carol", "vpn.example.net"},
        {"Wired connection 1", false, "Wired connection 1", "", ""},  // a permanent link, not an entry
        {"Nowhere", false, "Nowhere", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTapi fresh(MakeDialBackend(mock.Bus()));
        EXPECT_EQ(fresh.LoadEntry(QString::fromUtf8(row.name)), row.found);
        EXPECT_EQ(fresh.EntryName, QString::fromUtf8(row.entry));
        EXPECT_EQ(fresh.UserName, QString::fromUtf8(row.user));
        EXPECT_EQ(fresh.PhoneNumber, QString::fromUtf8(row.phone));
        EXPECT_TRUE(fresh.Password.isEmpty());
    }

    // No name given and none set: the user is told, nothing is read.
    TScriptedPrompts prompts;
    TTapi unnamed(MakeDialBackend(mock.Bus()));
    unnamed.Prompts = &prompts;
    EXPECT_FALSE(unnamed.LoadEntry());
    EXPECT_EQ(prompts.Texts(), QStringList({QStringLiteral("Entry name not specified!")}));
}

TEST_F(Tapi, SuccessfulDialReadsAsTheDialStages)
{
    ASSERT_TRUE(DialUntilConnected()) << Why().toStdString();
    // The stage notices in order for SuccessfulDial's steps; the ttyUSB0 in Using modem is the
    // name DeviceName reports.
    const QStringList expected = {
        QStringLiteral("Dialing Dial-Up ISP..."), QStringLiteral("Opening port"),
        QStringLiteral("Port opened"),            QStringLiteral("Connecting device"),
        QStringLiteral("Using modem: ttyUSB0"),   QStringLiteral("Device connected"),
        QStringLiteral("Authentication: projecting"), QStringLiteral("Projected"),
        QStringLiteral("Connected"),
    };
    EXPECT_EQ(log.notices, expected);
    EXPECT_EQ(log.events, QStringList({QStringLiteral("connect")}));
    EXPECT_NE(tapi->ConnectionHandle, 0u);
    EXPECT_EQ(tapi->DeviceType, QStringLiteral("modem"));
    EXPECT_EQ(tapi->DeviceName, QStringLiteral("ttyUSB0"));
    EXPECT_FALSE(Why().contains(kSecret));
    for (const QString& notice : log.notices)
        std::cout << "[stage] " << notice.toStdString() << '\n';

    // The link is watched and stays up while NetworkManager holds it.
    Settle(1200);
    // After 1.2 s LinkState is 8192, the state StageText calls Connected, and no further event has
    // come.
    EXPECT_EQ(tapi->LinkState, 8192);
    EXPECT_EQ(log.events, QStringList({QStringLiteral("connect")}));
}

TEST_F(Tapi, BusyLineIsRedialledRedialAttemptsTimesThenFails)
{
    // RedialAttempts counts the redials after the first dial: 2 gives three dials, three
    // ActivateConnection calls and two Retrying notices. The 1-second pause keeps the test within
    // its 30-second wait.
    tapi->RedialAttempts = 2;
    tapi->SetRedialPause(1);
    mock.ScriptActivation(BusyLine());
    ASSERT_TRUE(tapi->LoadEntry(kIsp));
    tapi->Dial();
    ASSERT_TRUE(WaitFor([this] { return log.HasPrefix(QStringLiteral("fail")); }, 30000)) << Why().toStdString();

    const QStringList attempt = {
        QStringLiteral("Dialing Dial-Up ISP..."), QStringLiteral("Opening port"),   QStringLiteral("Port opened"),
        QStringLiteral("Connecting device"),      QStringLiteral("Using modem: ttyUSB0"),
        QStringLiteral("ERROR: The line is busy"), QStringLiteral("Disconnecting..."),
    };
    const QStringList retry = {QStringLiteral("Retrying in 1 seconds...")};
    EXPECT_EQ(log.notices, attempt + retry + attempt + retry + attempt) << Why().toStdString();
    // Only the last failure becomes an event, with code 23, the reason the BusyLine step gave the
    // device.
    EXPECT_EQ(log.events, QStringList({QStringLiteral("fail 23 ERROR: The line is busy")}));
    EXPECT_EQ(tapi->AttemptCount, 3);
    EXPECT_EQ(tapi->ConnectionHandle, 0u);
    EXPECT_EQ(mock.ManagerCalls().count(QStringLiteral("ActivateConnection")), 3);
}

TEST_F(Tapi, RefusedActivationFailsLikeAFailedDialCall)
{
    // With no redials the refusal fails the dial once. The notice carries the D-Bus message as it
    // came, and the event puts Error connecting: in front of it.
    tapi->RedialAttempts = 0;
    mock.RefuseActivation(QStringLiteral("org.freedesktop.NetworkManager.UnknownConnection"),
                          QStringLiteral("No suitable device found for this connection"));
    ASSERT_TRUE(tapi->LoadEntry(kIsp));
    tapi->Dial();
    ASSERT_TRUE(WaitFor([this] { return log.HasPrefix(QStringLiteral("fail")); })) << Why().toStdString();
    EXPECT_TRUE(log.notices.contains(QStringLiteral("ERROR: No suitable device found for this connection")));
    EXPECT_EQ(log.events,
              QStringList({QStringLiteral("fail 2000 Error connecting: No suitable device found for this connection")}));
}

TEST_F(Tapi, DroppedLinkIsReportedAsConnectionLost)
{
    ASSERT_TRUE(DialUntilConnected()) << Why().toStdString();
    // The fixture activates nothing, so the ISP link is the only active connection.
    const QStringList active = mock.ActiveConnections();
    ASSERT_EQ(active.size(), 1);
    mock.DropLink(modem, active.first());
    ASSERT_TRUE(WaitFor([this] { return log.events.size() > 1; })) << Why().toStdString();
    // A drop nobody asked for reads as code 0 with Connection to server lost. and clears both the
    // handle and LinkState.
    EXPECT_EQ(log.events, QStringList({QStringLiteral("connect"), QStringLiteral("disconnect 0 Connection to server lost.")}));
    EXPECT_EQ(tapi->ConnectionHandle, 0u);
    EXPECT_EQ(tapi->LinkState, 0);
}

TEST_F(Tapi, HangUpReturnsAtOnceAndReportsTheReleaseLater)
{
    ASSERT_TRUE(DialUntilConnected()) << Why().toStdString();
    log.notices.clear();

    // HangUp answers 0 and only sends the deactivation. The Disconnected notice and the 8193 event
    // follow once the mock lets the link go; 8193 is the state StageText calls Disconnected.
    EXPECT_EQ(tapi->HangUp(), 0);
    // Nothing waited inside the call: the release is still to come.
    EXPECT_TRUE(tapi->HangUpPending());
    EXPECT_EQ(log.notices, QStringList({QStringLiteral("Disconnecting...")}));
    EXPECT_EQ(log.events, QStringList({QStringLiteral("connect")}));

    ASSERT_TRUE(WaitFor([this] { return log.events.size() > 1; })) << Why().toStdString();
    EXPECT_EQ(log.events, QStringList({QStringLiteral("connect"), QStringLiteral("disconnect 8193 Disconnected.")}));
    EXPECT_EQ(log.notices, QStringList({QStringLiteral("Disconnecting..."), QStringLiteral("Disconnected")}));
    EXPECT_FALSE(tapi->HangUpPending());
    EXPECT_TRUE(mock.ActiveConnections().isEmpty());
    EXPECT_TRUE(mock.ManagerCalls().contains(QStringLiteral("DeactivateConnection")));

    // Dialling again after a hang-up gets through again.
    log.events.clear();
    // The scripted activation stays installed and the entry stays loaded, so Dial alone gets
    // through again.
    tapi->Dial();
    ASSERT_TRUE(WaitFor([this] { return log.Has(QStringLiteral("connect")); })) << Why().toStdString();
    EXPECT_EQ(mock.ActiveConnections().size(), 1);
}

TEST_F(Tapi, HangUpWhileDiallingTakesTheActivationBack)
{
    using S = TNetworkManagerMock::TStep;
    // The dial stops after the device is being connected, as a modem that never answers.
    mock.ScriptActivation({{S::Device, TNetworkManagerMock::devPrepare}});
    ASSERT_TRUE(tapi->LoadEntry(kIsp));
    tapi->Dial();
    ASSERT_TRUE(WaitFor([this] { return log.notices.contains(QStringLiteral("Port opened")); })) << Why().toStdString();
    // Hanging up mid-dial gives a disconnect event and leaves no active connection, and nothing
    // arriving in the next 300 ms turns into a connect.
    tapi->HangUp();
    ASSERT_TRUE(WaitFor([this] { return log.HasPrefix(QStringLiteral("disconnect")); })) << Why().toStdString();
    EXPECT_TRUE(mock.ActiveConnections().isEmpty());
    Settle(300);
    EXPECT_FALSE(log.Has(QStringLiteral("connect")));

    // Hung up before NetworkManager even answered: the activation it then reports is taken back.
    log.events.clear();
    // With Dial and HangUp back to back, the second wait covers the active connection the mock
    // creates after the hang-up, which must still be removed.
    tapi->Dial();
    tapi->HangUp();
    ASSERT_TRUE(WaitFor([this] { return log.HasPrefix(QStringLiteral("disconnect")); })) << Why().toStdString();
    ASSERT_TRUE(WaitFor([this] { return mock.ActiveConnections().isEmpty(); })) << Why().toStdString();
}

TEST_F(Tapi, FindConnectionIgnoresLetterCaseAndSkipsPermanentLinks)
{
    const QString wiredActive = mock.ActivateNow(wiredProfile, wired);
    mock.ActivateNow(ispProfile, modem);

    // Connections holds only the active dial-up links; the wired one is left out although it is
    // active too.
    ASSERT_TRUE(tapi->EnumConnections());
    EXPECT_EQ(tapi->Connections, QStringList({kIsp}));

    const auto handle = tapi->FindConnection(kIsp);
    EXPECT_NE(handle, 0u);
    for (const char* name : {"dial-up isp", "DIAL-UP ISP", "Dial-up Isp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tapi->FindConnection(QString::fromLatin1(name)), handle);
    }
    // A prefix of the name, a permanent link's name and an empty name all give handle 0.
    for (const char* name : {"Dial-Up", "Wired connection 1", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tapi->FindConnection(QString::fromLatin1(name)), 0u);
    }

    // Hung up by the handle found: the ISP link ends, the wired one stays.
    tapi->ConnectionHandle = tapi->FindConnection(QStringLiteral("dial-up isp"));
    tapi->HangUp();
    ASSERT_TRUE(WaitFor([this] { return mock.ActiveConnections().size() == 1; })) << Why().toStdString();
    EXPECT_EQ(mock.ActiveConnections(), QStringList({wiredActive}));
    // After the refresh the ISP link is gone from Connections, so the lookup gives 0.
    ASSERT_TRUE(tapi->EnumConnections());
    EXPECT_EQ(tapi->FindConnection(kIsp), 0u);
}

// The short-lived use: the component is freed from inside its own event.
TEST_F(Tapi, AHandlerMayDeleteTheComponent)
{
    enum When { AtPortOpened, AtConnect, AtConnectFail };
    // Each row deletes the component from a different handler: the Port opened notice, the connect
    // event, or the connect failure, which RefuseActivation forces with no redials.
    for (When when : {AtPortOpened, AtConnect, AtConnectFail}) {
        SCOPED_TRACE(when);
        if (when == AtConnectFail)
            mock.RefuseActivation(QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied"),
                                  QStringLiteral("Not authorized"));
        else
            mock.ScriptActivation(SuccessfulDial());
        auto* doomed = new TTapi(MakeDialBackend(mock.Bus()));
        bool deleted = false;
        auto drop = [&] {
            delete doomed;
            deleted = true;
        };
        doomed->RedialAttempts = 0;
        doomed->OnNotify = [&, when](int, const QString& text) {
            if (when == AtPortOpened && text == QLatin1String("Port opened"))
                drop();
        };
        doomed->OnConnect = [&, when](TTapi*) {
            if (when == AtConnect)
                drop();
        };
        doomed->OnConnectFail = [&, when](int, const QString&) {
            if (when == AtConnectFail)
                drop();
        };
        ASSERT_TRUE(doomed->LoadEntry(kIsp));
        doomed->Dial();
        ASSERT_TRUE(WaitFor([&] { return deleted; }));
        Settle(300);  // what was still on its way finds nobody
        // Nothing the deleted component held may hold the line: an activation left running is
        // one NetworkManager finishes by itself, and is ended here for the next row.
        for (const QString& active : mock.ActiveConnections())
            mock.DropLink(modem, active);
    }
}

class TapiWithoutNetworkManager : public TPrivateBusTest {
protected:
    void SetUp() override { StartBus(false); }
};

TEST_F(TapiWithoutNetworkManager, EverythingReturnsAtOnceAndNothingIsRaised)
{
    TScriptedPrompts prompts;
    TTapi tapi(MakeDialBackend(mock.Bus()));
    tapi.Prompts = &prompts;
    TDialLog log;
    log.Attach(tapi);

    // Without NetworkManager every call returns false, 0 or empty at once. In the next 300 ms no
    // notice, event or prompt appears, not even for LoadEntry with no name.
    EXPECT_FALSE(tapi.RasAvailable);
    EXPECT_TRUE(tapi.Entries.isEmpty());
    EXPECT_FALSE(tapi.LoadEntry(kIsp));
    EXPECT_FALSE(tapi.LoadEntry());
    tapi.Dial();
    EXPECT_FALSE(tapi.EnumConnections());
    EXPECT_EQ(tapi.FindConnection(kIsp), 0u);
    EXPECT_EQ(tapi.HangUp(), 0);
    Settle(300);
    EXPECT_TRUE(log.notices.isEmpty());
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

TEST(TapiRules, RedialPauseIsLimitedToAMinute)
{
    // TUnavailableBackend needs no bus; the defaults are a 10-second pause and one redial.
    TTapi tapi(std::make_unique<TUnavailableBackend>());
    EXPECT_EQ(tapi.RedialPause(), 10);
    EXPECT_EQ(tapi.RedialAttempts, 1);
    // SetRedialPause clamps to 0..60 seconds, so 90 reads back as 60 and -5 as 0. RedialTimer's
    // interval follows in milliseconds, with 25 giving 25000.
    const std::pair<int, int> rows[] = {{90, 60}, {60, 60}, {0, 0}, {-5, 0}, {25, 25}};
    for (const auto& [set, read] : rows) {
        tapi.SetRedialPause(set);
        EXPECT_EQ(tapi.RedialPause(), read) << set;
        EXPECT_EQ(tapi.RedialTimer->interval(), read * 1000) << set;
    }
}

TEST(TapiRules, StageTexts)
{
    // Stage numbers map to fixed texts; 22, -1 and 5000 have none and give an empty string.
    const std::pair<int, const char*> rows[] = {
        {0, "Opening port"},          {1, "Port opened"},           {2, "Connecting device"},
        {4, "All devices connected"}, {9, "Authentication: change password"},
        {13, "Authentication: reauthenticate"}, {18, "Projected"}, {21, "Logging on network"},
        {4096, "Interactive"},        {4099, "Password expired"},   {8192, "Connected"},
        {8193, "Disconnected"},       {22, ""},                     {-1, ""},  {5000, ""},
    };
    for (const auto& [state, text] : rows)
        EXPECT_EQ(StageText(state), QString::fromLatin1(text)) << state;
}

} // namespace
