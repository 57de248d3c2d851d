#pragma once
// What the dial-up tests share: the fixture that brings up the private bus, an event recorder for
// TTapi, and bounded waiting.
#include "NetworkManagerMock.h"
#include "dialup/Tapi.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

namespace corvane::test {

// A dial takes a few turns of the stand-in's 20 ms steps; this is only the bound.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) { return WaitUntil(done, ms); }

// Every notice of a TTapi, and every event as a line ("connect", "disconnect N text",
// "fail N text").
struct TDialLog {
    QStringList notices;
    QStringList events;

    void Attach(dialup::TTapi& tapi)
    {
        tapi.OnNotify = [this](int, const QString& text) { notices << text; };
        tapi.OnConnect = [this](dialup::TTapi*) { events << QStringLiteral("connect"); };
        tapi.OnDisconnect = [this](int error, const QString& text) {
            events << QStringLiteral("disconnect %1 %2").arg(error).arg(text);
        };
        tapi.OnConnectFail = [this](int error, const QString& text) {
            events << QStringLiteral("fail %1 %2").arg(error).arg(text);
        };
    }
    bool Has(const QString& event) const { return events.contains(event); }
    bool HasPrefix(const QString& prefix) const
    {
        for (const QString& event : events)
            if (event.startsWith(prefix))
                return true;
        return false;
    }
};

inline const QString kIspEntry = QStringLiteral("Dial-Up ISP");
inline const QString kIspSecret = QStringLiteral("s3cret-pin-0815");

// The phonebook most tests dial from: a modem carrying "Dial-Up ISP" (mobile broadband), a PPPoE
// line, a VPN, and a wired device with its profile (a permanent link, no entry).
struct TPhonebook {
    QString modem, ispProfile, wired, wiredProfile;
};

inline TPhonebook AddPhonebook(TNetworkManagerMock& mock)
{
    TPhonebook book;
    book.modem = mock.AddModem(QStringLiteral("modem0"), QStringLiteral("ttyUSB0"));
    // A password where a profile should never carry one: the component must not pick it up.
    book.ispProfile = mock.AddProfile(kIspEntry, QStringLiteral("gsm"),
                                      {{QStringLiteral("username"), QStringLiteral("alice")},
                                       {QStringLiteral("number"), QStringLiteral("*99#")},
                                       {QStringLiteral("apn"), QStringLiteral("internet")},
                                       {QStringLiteral("password"), kIspSecret}},
                                      book.modem);
    mock.AddProfile(QStringLiteral("DSL Line"), QStringLiteral("pppoe"),
                    {{QStringLiteral("username"), QStringLiteral("bob@isp")}});
    const QMap<QString, QString> vpnData = {{QStringLiteral("gateway"), QStringLiteral("vpn.example.net")},
                                            {QStringLiteral("user"), QStringLiteral("carol")}};
    mock.AddProfile(QStringLiteral("Office VPN"), QStringLiteral("vpn"),
                    {{QStringLiteral("service-type"), QStringLiteral("org.freedesktop.NetworkManager.openvpn")},
                     {QStringLiteral("data"), QVariant::fromValue(vpnData)}});
    book.wired = mock.AddEthernet(QStringLiteral("eth0"), QStringLiteral("eth0"));
    book.wiredProfile = mock.AddProfile(QStringLiteral("Wired connection 1"), QStringLiteral("802-3-ethernet"), {},
                                        book.wired);
    return book;
}

// A private bus for each test; with NetworkManager's stand-in unless the test says otherwise.
// Skips with the package's name only off CI, where a developer may lack it.
class TPrivateBusTest : public ::testing::Test {
protected:
    void StartBus(bool networkManager)
    {
        QString why, missingPackage;
        if (mock.Start(networkManager, &why, &missingPackage))
            return;
        if (!missingPackage.isEmpty() && qEnvironmentVariableIsEmpty("CI"))
            GTEST_SKIP() << why.toStdString() << " (install " << missingPackage.toStdString() << ")";
        FAIL() << why.toStdString();
    }

    TNetworkManagerMock mock;
};

} // namespace corvane::test
