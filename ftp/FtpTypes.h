#pragma once
// Enumerations shared by the FTP engine, the listing parser and the client.
#include <cstdint>

// Server kind: chooses the listing layout. Stored as one byte in the settings and site files,
// so the order and the values are fixed.
enum TFTPServerType : std::uint8_t {
    ftpstDefault,
    ftpstAutoDetect,
    ftpstUNIX,
    ftpstRedhat,
    ftpstWinNT,
    ftpstCorvaned,
    ftpstULTRIX,
    ftpstU5000,
    ftpstSINTFTPD,
    ftpstVmsMultinet,
    ftpstVmsUcx,
    ftpstMVS,
    ftpstClix,
    ftpstQVT,
    ftpstNCSA,
    ftpstChameleon,
    ftpstVM,
    ftpstVMVPS,
    ftpstMacFtpd,
    ftpstMacOS,
    ftpstWarFTPD,
};
constexpr int ftpstCount = ftpstWarFTPD + 1;

// How the login reaches the server: directly or through a firewall / proxy.
enum TFirewallType : std::uint8_t { fwNone, fwSocks, fwSite, fwUserHost, fwUserLogin };

// How a session uses TLS. Stored as a number in the site file, so the values are fixed.
//   tmPlain              no TLS (what every site had before TLS existed)
//   tmExplicitIfOffered  AUTH TLS after the greeting; a refusal continues without TLS
//   tmExplicitRequired   AUTH TLS after the greeting; a refusal ends the login before USER
//   tmImplicit           TLS from the first byte (usually port 990)
enum class TTlsMode : std::uint8_t { tmPlain = 0, tmExplicitIfOffered = 1, tmExplicitRequired = 2, tmImplicit = 3 };

// TYPE I or TYPE A for file transfers.
enum TTransferType : std::uint8_t { BinaryTransfer, AsciiTransfer };
