// EPSV replies as servers send them, and EPRT arguments for both address families.
#include "ftp/ExtendedPassive.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(EpsvReply, PortOfRealAndMalformedReplies)
{
    struct Case {
        const char* Line;
        int Port; // -1: no port
    };
    const std::vector<Case> Cases = {
        // As the loopback peers answered.
        {"229 Entering Extended Passive Mode (|||21242|)", 21242},    // proftpd, vsftpd
        {"229 Entering extended passive mode (|||21057|).", 21057},   // pyftpdlib
        {"229 Extended Passive mode OK (|||21363|)", 21363},          // pure-ftpd
        // Another delimiter is allowed, and the delimiter may be a bracket-like character.
        {"229 ok (!!!1!)", 1},
        {"229 ok (###65535#)", 65535},
        // Malformed: no parentheses, wrong delimiters, no digits, out of range, an address.
        {"229 Entering Extended Passive Mode", -1},
        {"229 (|||6446)", -1},
        {"229 (||6446|)", -1},
        {"229 (|!|6446|)", -1},
        {"229 (||||)", -1},
        {"229 (|||0|)", -1},
        {"229 (|||65536|)", -1},
        {"229 (|||123456|)", -1},
        {"229 (|||64a6|)", -1},
        {"229 (|||-1|)", -1},
        {"229 (1111)", -1},
        {"229 (|1|127.0.0.1|6446|)", -1},
        {"229 (", -1},
        {"229 )(|||21|", -1},
        {"", -1},
    };
    for (const Case& C : Cases) {
        const auto Port = ParseEpsvReply(QByteArrayView(C.Line));
        if (C.Port < 0)
            EXPECT_FALSE(Port.has_value()) << C.Line << " gave " << *Port;
        else
            EXPECT_EQ(Port.value_or(0), C.Port) << C.Line;
    }
}

TEST(EprtArgument, BothFamiliesAndRefusals)
{
    struct Case {
        QString Address;
        quint16 Port;
        QString Argument;
    };
    const std::vector<Case> Cases = {
        {"132.235.1.2", 6275, "|1|132.235.1.2|6275|"},
        {"127.0.0.1", 1, "|1|127.0.0.1|1|"},
        {"::1", 2121, "|2|::1|2121|"},
        {"[::1]", 2121, "|2|::1|2121|"},
        {"1080::8:800:200C:417A", 5282, "|2|1080::8:800:200c:417a|5282|"},
        // A mapped IPv4 address is an IPv4 peer.
        {"::ffff:10.1.2.3", 40000, "|1|10.1.2.3|40000|"},
        // A zone is meaningful on this host only.
        {"fe80::1%eth0", 30000, "|2|fe80::1|30000|"},
        {"ftp.example.org", 21, ""},
        {"", 21, ""},
        {"1.2.3", 21, ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(EprtArgument(C.Address, C.Port), C.Argument) << C.Address.toStdString();
}

} // namespace
