// Both address families: server addresses as users type them, socket addresses, and TStarSocket
// connecting, listening and accepting on ::1 against POSIX peers the tests create.
#include "NetTestWait.h"
#include "net/HostPort.h"
#include "net/SocketAddress.h"
#include "net/StarSocket.h"
#include "net/WinsockErrors.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace {

// A listening POSIX socket on ::1 (or 127.0.0.1) with a port chosen by the system.
struct Listener {
    // Stays -1 until the constructor creates the socket, and the destructor closes whatever it
    // holds.
    int Fd = -1;
    quint16 Port = 0;
    explicit Listener(bool V6 = true)
    {
        // The family follows V6, so one test can hold an IPv6 listener and an IPv4 listener at the
        // same time, as NextAddressAfterARefusedOne does.
        Fd = ::socket(V6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        TSocketAddress A{};
        // SetText changes family and address but leaves the port, which is still zero from the
        // value-initialised A, so bind asks the system for a free port.
        A.SetText(V6 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1"));
        // A failure is recorded without stopping the test, so Port may stay 0 and the test then
        // fails at its own checks.
        if (::bind(Fd, &A.Any, A.Length()) != 0 || ::listen(Fd, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << (V6 ? "::1" : "127.0.0.1");
        sockaddr_storage Bound{};
        socklen_t Length = sizeof Bound;
        // getsockname gives back the port the system picked; reading it through TSocketAddress
        // lets Port() decode it for either family.
        getsockname(Fd, reinterpret_cast<sockaddr*>(&Bound), &Length);
        A.Assign(reinterpret_cast<sockaddr*>(&Bound), Length);
        Port = A.Port();
    }
    ~Listener() { ::close(Fd); }
    // Waits at most 5 seconds for a pending connection and returns -1 if none came, so a test
    // fails at its ASSERT_GE instead of hanging in accept.
    int AcceptOne() const
    {
        pollfd P{Fd, POLLIN, 0};
        if (::poll(&P, 1, 5000) != 1)
            return -1;
        return ::accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

// Only brackets can carry a port with an IPv6 address: bare "2001:db8::21" is taken whole as the
// host. The cases also show surrounding spaces trimmed, the port required to be 1 to 65535 in
// digits only, brackets refused around names and IPv4, and a scope suffix such as "%eth0" kept in
// the host.
TEST(HostPort, SplitsWhatUsersType)
{
    struct Case {
        QString Text;
        // An empty value means SplitHostPort must refuse the text.
        std::optional<THostPort> Expected;
    };
    const std::vector<Case> Cases = {
        {"ftp.example.org", THostPort{"ftp.example.org", std::nullopt}},
        {"ftp.example.org:2121", THostPort{"ftp.example.org", 2121}},
        {" 127.0.0.1:21 ", THostPort{"127.0.0.1", 21}},
        {"[::1]", THostPort{"::1", std::nullopt}},
        {"[::1]:2121", THostPort{"::1", 2121}},
        {"[2001:db8::1]:990", THostPort{"2001:db8::1", 990}},
        {"::1", THostPort{"::1", std::nullopt}},
        {"2001:db8::21", THostPort{"2001:db8::21", std::nullopt}}, // no port can be told apart
        {"fe80::1%eth0", THostPort{"fe80::1%eth0", std::nullopt}},
        {"[fe80::1%eth0]:21", THostPort{"fe80::1%eth0", 21}},
        {"", std::nullopt},
        {":21", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:21x", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]2121", std::nullopt},
        {"[::1]:", std::nullopt},
        {"[]", std::nullopt},
        {"[ftp.example.org]:21", std::nullopt}, // brackets hold IPv6 addresses only
        {"[127.0.0.1]:21", std::nullopt},
        {"not:an:address", std::nullopt},
    };
    // The streamed text names the failing case, since the loop gives no other clue.
    for (const Case& C : Cases)
        EXPECT_EQ(SplitHostPort(C.Text), C.Expected) << C.Text.toStdString();
}

// JoinHostPort brackets an IPv6 host whether or not it came bracketed; port 0 leaves the port out
// and a false third argument leaves the brackets off. Each text is then split and joined again and
// must come back unchanged.
TEST(HostPort, JoinsAndTellsLiterals)
{
    EXPECT_EQ(JoinHostPort("::1", 2121), QStringLiteral("[::1]:2121"));
    EXPECT_EQ(JoinHostPort("[::1]", 2121), QStringLiteral("[::1]:2121"));
    EXPECT_EQ(JoinHostPort("::1"), QStringLiteral("[::1]"));
    EXPECT_EQ(JoinHostPort("::1", 0, false), QStringLiteral("::1"));
    EXPECT_EQ(JoinHostPort("ftp.example.org", 21), QStringLiteral("ftp.example.org:21"));
    EXPECT_EQ(JoinHostPort("127.0.0.1"), QStringLiteral("127.0.0.1"));
    for (const QString& Text : {QStringLiteral("[::1]:2121"), QStringLiteral("ftp.example.org:21"),
                                QStringLiteral("[2001:db8::1]")}) {
        const auto Split = SplitHostPort(Text);
        ASSERT_TRUE(Split);
        // value_or(0) turns a missing port into the no-port form, so "[2001:db8::1]" round-trips
        // as well.
        EXPECT_EQ(JoinHostPort(Split->Host, Split->Port.value_or(0)), Text);
    }

    struct Literal {
        QString Host;
        bool Address, V6;
    };
    const std::vector<Literal> Literals = {
        {"127.0.0.1", true, false}, {"::1", true, true},         {"[::1]", true, true},
        {"fe80::1%lo", true, true}, {"1.2.3", false, false},     {"ftp.example.org", false, false},
        {"300.1.1.1", false, false}, {"", false, false},        {"1.2.3.4.5", false, false},
    };
    for (const Literal& L : Literals) {
        EXPECT_EQ(IsAddressLiteral(L.Host), L.Address) << L.Host.toStdString();
        EXPECT_EQ(IsIPv6Literal(L.Host), L.V6) << L.Host.toStdString();
    }
}

// A refused text must leave the whole address as it was; an accepted one changes the family but
// keeps the port. "2001:DB8:0:0::21" shows that Text() gives the compressed lowercase form, not
// the text as typed.
TEST(SocketAddress, TextOfBothFamiliesKeepsThePort)
{
    struct Case {
        QString Text;
        int Family; // 0: refused
        QString Shown;
    };
    const std::vector<Case> Cases = {
        {"127.0.0.1", AF_INET, "127.0.0.1"},
        {"::1", AF_INET6, "::1"},
        {"[::1]", AF_INET6, "::1"},
        {"2001:DB8:0:0::21", AF_INET6, "2001:db8::21"},
        {"::ffff:10.0.0.1", AF_INET6, "::ffff:10.0.0.1"},
        {"fe80::1%lo", AF_INET6, "fe80::1%lo"},
        {"ftp.example.org", 0, ""},
        {"::1::2", 0, ""},
        {"", 0, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text.toStdString());
        TSocketAddress A{};
        // The family and port are set first, so a refused text can be seen to leave AF_INET in
        // place, and an accepted one to keep 2121 under the new family.
        A.V4.sin_family = AF_INET;
        A.SetPort(2121);
        EXPECT_EQ(A.SetText(C.Text), C.Family != 0);
        if (C.Family == 0) {
            EXPECT_EQ(A.Family(), AF_INET); // unchanged
            continue;
        }
        EXPECT_EQ(A.Family(), C.Family);
        EXPECT_EQ(A.Text(), C.Shown);
        EXPECT_EQ(A.Port(), 2121);
        // Length follows the family, and it is the length that bind and connect are given: the
        // size of sockaddr_in6 for IPv6 and of sockaddr_in for IPv4.
        EXPECT_EQ(A.Length(), socklen_t(C.Family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in)));
    }
}

TEST(StarSocketIPv6, ConnectsToAnIPv6PeerAndCarriesLines)
{
    Listener L;
    TStarSocket S;
    std::vector<QByteArray> Lines;
    int Connects = 0;
    S.OnConnect = [&](TStarSocket*) { ++Connects; };
    S.OnReadLine = [&](TStarSocket*, const QByteArray& Line) { Lines.push_back(Line); };
    S.CreateSocket(); // IPv4, as the engine creates it before it knows the address
    // The test expects SetFtpServer to put the literal into AddressText. SetAddress then turns
    // that text into the socket address.
    S.SetFtpServer(QStringLiteral("::1"));
    EXPECT_EQ(S.AddressText, QStringLiteral("::1"));
    // Address becomes IPv6 although CreateSocket made an IPv4 socket. The test expects Connect to
    // reach the IPv6 peer anyway.
    S.SetAddress(S.AddressText);
    S.SetPort(L.Port);
    EXPECT_EQ(S.AddressTextOf(), QStringLiteral("::1"));
    S.Connect();
    // The POSIX side accepts before the test waits, because OnConnect comes later through the
    // event loop.
    const int Peer = L.AcceptOne();
    ASSERT_GE(Peer, 0);
    ASSERT_TRUE(WaitFor([&] { return Connects == 1; }));
    EXPECT_EQ(S.LastError, 0);
    EXPECT_EQ(S.LocalAddressText(), QStringLiteral("::1"));
    EXPECT_NE(S.LocalPort(), 0);
    ::send(Peer, "220 IPv6 ready\r\n", 16, MSG_NOSIGNAL);
    ASSERT_TRUE(WaitFor([&] { return !Lines.empty(); }));
    EXPECT_EQ(Lines[0], QByteArray("220 IPv6 ready"));
    EXPECT_EQ(S.Send(QByteArray("EPSV\r\n")), 6);
    // The 16 zeroed bytes leave room for the 6 received plus a terminator, so QByteArray(Got)
    // stops at the data.
    char Got[16] = {};
    pollfd P{Peer, POLLIN, 0};
    ASSERT_EQ(::poll(&P, 1, 5000), 1);
    EXPECT_EQ(::recv(Peer, Got, sizeof Got, 0), 6);
    EXPECT_EQ(QByteArray(Got), QByteArray("EPSV\r\n"));
    ::close(Peer);
}

TEST(StarSocketIPv6, ListensAndAcceptsOnIPv6)
{
    TStarSocket Listening, Data;
    int Accepts = 0;
    Listening.OnAccept = [&](TStarSocket*) { ++Accepts; };
    Listening.CreateSocket();
    Listening.SetAddress(QStringLiteral("::1"));
    // Port 0 lets the system choose; LocalPort() reads the chosen port back after Listen.
    Listening.SetPort(0);
    Listening.Listen();
    ASSERT_EQ(Listening.LastError, 0);
    EXPECT_EQ(Listening.LocalAddressText(), QStringLiteral("::1"));
    const quint16 Port = Listening.LocalPort();
    ASSERT_NE(Port, 0);

    const int Client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    TSocketAddress To{};
    To.SetText(QStringLiteral("::1"));
    To.SetPort(Port);
    ASSERT_EQ(::connect(Client, &To.Any, To.Length()), 0);
    // OnAccept only announces the waiting connection; Data.Accept then takes it from the listening
    // socket.
    ASSERT_TRUE(WaitFor([&] { return Accepts == 1; }));
    Data.Accept(&Listening);
    EXPECT_EQ(Data.LastError, 0);
    EXPECT_TRUE(Data.Connected);
    // The accepted socket's Address is its peer's, here ::1 in the IPv6 family.
    EXPECT_EQ(Data.Address.Family(), AF_INET6);
    EXPECT_EQ(Data.AddressTextOf(), QStringLiteral("::1"));
    ::close(Client);
}

TEST(StarSocketIPv6, NextAddressAfterARefusedOne)
{
    // What the engine does with a name's addresses: the first refuses, the next (of the other
    // family) is tried on the same socket object.
    quint16 RefusedPort = 0;
    {
        // Once Gone is destroyed nothing listens on its port, so a connect there is refused.
        Listener Gone; // bound and closed again: nothing listens on its port now
        RefusedPort = Gone.Port;
    }
    Listener Good(false);
    TStarSocket S;
    int Connects = 0, LastConnectError = -1;
    S.OnConnect = [&](TStarSocket* Sender) {
        ++Connects;
        // The error is copied at each notice so that every attempt can be checked in turn.
        LastConnectError = Sender->LastError;
    };
    S.CreateSocket();
    S.SetAddress(QStringLiteral("::1"));
    S.SetPort(RefusedPort);
    S.Connect();
    ASSERT_TRUE(WaitFor([&] { return Connects == 1; }));
    // The refusal comes as a Winsock number through OnConnect and not as a close.
    EXPECT_EQ(LastConnectError, Winsock::WSAECONNREFUSED);

    // The same object is reused without CreateSocket, and the address family switches from IPv6 to
    // IPv4.
    S.SetAddress(QStringLiteral("127.0.0.1"));
    S.SetPort(Good.Port);
    S.Connect();
    const int Peer = Good.AcceptOne();
    ASSERT_GE(Peer, 0);
    ASSERT_TRUE(WaitFor([&] { return Connects == 2; }));
    EXPECT_EQ(LastConnectError, 0);
    EXPECT_EQ(S.LocalAddressText(), QStringLiteral("127.0.0.1"));
    ::close(Peer);

    // And back to IPv6 after a close.
    S.Close();
    Listener Six;
    S.SetAddress(QStringLiteral("[::1]"));
    S.SetPort(Six.Port);
    // Here CreateSocket comes after SetAddress, the reverse of the order above, and SetAddress
    // takes the bracketed form.
    S.CreateSocket();
    S.Connect();
    const int Peer6 = Six.AcceptOne();
    ASSERT_GE(Peer6, 0);
    ASSERT_TRUE(WaitFor([&] { return Connects == 3; }));
    EXPECT_EQ(LastConnectError, 0);
    ::close(Peer6);
}

TEST(StarSocketIPv6, LookupKeepsEveryAddressInOrder)
{
    struct Case {
        QString Name;
        QString First;  // what UseResolvedAddress() chooses
    };
    const std::vector<Case> Cases = {
        {"::1", "::1"},
        {"127.0.0.1", "127.0.0.1"},
        {"localhost", "127.0.0.1"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name.toStdString());
        TStarSocket S;
        int Resolved = 0;
        S.OnHostResolved = [&](TStarSocket*) { ++Resolved; };
        S.SetPort(21);
        S.ResolveHost(C.Name);
        // The wait is 15 seconds because a name lookup can take longer than the default 10.
        ASSERT_TRUE(WaitFor([&] { return Resolved == 1; }, 15000));
        ASSERT_EQ(S.LastError, 0);
        ASSERT_FALSE(S.ResolvedAddresses.isEmpty());
        S.UseResolvedAddress();
        EXPECT_EQ(S.AddressTextOf(), C.First);
        EXPECT_EQ(S.Address.Port(), 21);
        for (qsizetype I = 0; I < S.ResolvedAddresses.size(); ++I) {
            ASSERT_TRUE(S.UseResolvedAddress(I));
            EXPECT_EQ(S.AddressTextOf(), S.ResolvedAddresses[I].toString());
        }
        // An index equal to the count is one past the last entry and must be refused.
        EXPECT_FALSE(S.UseResolvedAddress(S.ResolvedAddresses.size()));
    }
}

} // namespace
