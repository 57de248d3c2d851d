// corvane-bench: one FTP operation through TFtp alone, for benchmarks and outside tests.
//
//   corvane-bench [--ca-file FILE] [--copy] get URL LOCALFILE
//   corvane-bench [--ca-file FILE] [--copy] put LOCALFILE URL
//   corvane-bench [--ca-file FILE] [--copy] list [--repeat N] URL
//
// URL is ftp://user:pass@host:port/path (user anonymous when none is given; an IPv6 address in
// brackets, ftp://[::1]:2121/path); ftpes:// is explicit
// TLS that the login requires, ftps:// TLS from the first byte (port 990 unless named). The
// certificate must verify against the system's store or FILE (a test certificate); nobody is
// asked. --copy moves file data through the program's own buffers (recv/write, read/send) even
// where the kernel could move it without a copy (splice, sendfile), to compare the two paths.
// Passive mode, a
// 30-second connection and greeting time-out, no retries. `list` prints the raw listing lines
// and nothing else (with --repeat, the folder is listed N times in the one session and printed
// each time: the cost of one more listing, apart from the program's start-up and login); `get` and `put` print nothing when they succeed. Any failure prints one
// message on stderr and exits non-zero.
#include "ftp/Ftp.h"
#include "net/HostPort.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int Usage()
{
    std::fputs("usage: corvane-bench [--ca-file FILE] [--copy] get URL LOCALFILE | put LOCALFILE URL | list [--repeat N] URL\n", stderr);
    return 2;
}

[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "corvane-bench: %s\n", qPrintable(message));
    std::fflush(stdout);
    std::_Exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString caFile;
    if (args.size() > 2 && args[1] == "--ca-file") {
        caFile = args[2];
        args.remove(1, 2);
    }
    bool copy = false;
    if (args.size() > 1 && args[1] == "--copy") {
        copy = true;
        args.remove(1);
    }
    if (args.size() < 3)
        return Usage();
    const QString verb = args[1];
    QString urlText, localFile;
    int listings = 1;
    if (verb == "get" && args.size() == 4) {
        urlText = args[2];
        localFile = args[3];
    } else if (verb == "put" && args.size() == 4) {
        localFile = args[2];
        urlText = args[3];
    } else if (verb == "list" && args.size() == 3) {
        urlText = args[2];
    } else if (verb == "list" && args.size() == 5 && args[2] == "--repeat") {
        bool ok = false;
        listings = args[3].toInt(&ok);
        if (!ok || listings < 1)
            return Usage();
        urlText = args[4];
    } else {
        return Usage();
    }
    const QUrl url(urlText, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "ftp" && scheme != "ftps" && scheme != "ftpes") || url.host().isEmpty())
        Fail(QStringLiteral("not an ftp://, ftpes:// or ftps:// address: %1").arg(urlText));
    const QString path = url.path(QUrl::FullyDecoded);
    if ((verb == "get" || verb == "put") && (path.isEmpty() || path.endsWith('/')))
        Fail(QStringLiteral("the address names no file: %1").arg(urlText));

    QObject ftpOwner; // a TFtp lives under an owner
    TFtp& ftp = *new TFtp(&ftpOwner);
    ftp.SetFtpServer(url.host());
    ftp.TlsMode = scheme == "ftps" ? TTlsMode::tmImplicit
        : scheme == "ftpes"        ? TTlsMode::tmExplicitRequired
                                   : TTlsMode::tmPlain;
    ftp.TlsSettings.CaFile = caFile;
    ftp.FtpPort = quint16(url.port(scheme == "ftps" ? 990 : 21));
    ftp.UserName = url.userName(QUrl::FullyDecoded).isEmpty() ? QStringLiteral("anonymous") : url.userName(QUrl::FullyDecoded);
    ftp.UserPassword = url.password(QUrl::FullyDecoded).isEmpty() && url.userName().isEmpty()
        ? QStringLiteral("corvane@")
        : url.password(QUrl::FullyDecoded);
    ftp.UsePasv = true;
    ftp.TimeOutConnect = 30;
    ftp.Retry = 0;
    ftp.TransferMode = BinaryTransfer;
    ftp.ZeroCopy = !copy;
    ftp.ReportListingLines = false; // the lines are printed from Listing at the end

    QString lastReply; // the server's last words, for the failure message
    QObject::connect(&ftp, &TFtp::OnFtpInfo, [&](TFtp*, int info, const QString& text) {
        if (info == ftpInfoReply)
            lastReply = text;
        else if (info == ftpInfoAllAttemptsFailed)
            Fail(QStringLiteral("cannot log in to %1 (%2)").arg(JoinHostPort(url.host(), ftp.FtpPort))
                     .arg(lastReply.isEmpty() ? QStringLiteral("no reply") : lastReply));
    });
    QObject::connect(&ftp, &TFtp::OnFtpError, [&](TFtp*, int error, const QString& text) {
        Fail(QStringLiteral("error %1 %2 (%3)").arg(error).arg(text, lastReply));
    });
    QObject::connect(&ftp, &TFtp::OnFtpQuit, [&](TFtp*) { Fail(QStringLiteral("the server ended the session (%1)").arg(lastReply)); });
    auto finish = [&](TFtp* f) {
        if (!f->Success)
            Fail(QStringLiteral("%1 failed: %2").arg(verb, lastReply));
        std::fflush(stdout);
        std::_Exit(0); // nothing left to do: no QUIT round trip in a measurement
    };
    QObject::connect(&ftp, &TFtp::OnFileReceived, finish);
    QObject::connect(&ftp, &TFtp::OnFileStored, finish);
    QObject::connect(&ftp, &TFtp::OnListingDone, [&](TFtp* f) {
        if (!f->Success)
            Fail(QStringLiteral("list failed: %1").arg(lastReply));
        // Written in pieces of about 64 KiB, as a client writes what it received; gathered with
        // plain copies (QByteArray::append's general insert costs more per line than the copy).
        constexpr std::size_t piece = 64 * 1024;
        std::vector<char> out;
        std::size_t used = 0;
        const auto flush = [&] {
            std::fwrite(out.data(), 1, used, stdout);
            used = 0;
        };
        f->Listing.ForEachLine([&](QByteArrayView bytes) {
            const std::size_t need = std::size_t(bytes.size()) + 1;
            if (used + need > out.size()) {
                if (used > 0)
                    flush();
                if (need > out.size())
                    out.resize(std::max(piece, need));
            }
            if (need > 1)
                std::memcpy(out.data() + used, bytes.data(), need - 1);
            out[used + need - 1] = '\n';
            used += need;
        });
        flush();
        if (--listings > 0) {
            f->List();
            return;
        }
        std::fflush(stdout);
        std::_Exit(0);
    });
    QObject::connect(&ftp, &TFtp::OnDirectoryChanged, [&](TFtp* f) {
        if (!f->Success)
            Fail(QStringLiteral("cannot enter %1: %2").arg(path, lastReply));
        f->List();
    });
    QObject::connect(&ftp, &TFtp::OnLoggedIn, [&](TFtp* f) {
        if (verb == "get") {
            f->LocalFile = localFile;
            f->RemoteFile = path;
            f->Download(false);
        } else if (verb == "put") {
            f->LocalFile = localFile;
            f->RemoteFile = path;
            f->ResumePos = 0;
            f->Upload();
        } else if (path.isEmpty() || path == "/") {
            f->List();
        } else {
            f->ChangeDir(path);
        }
    });
    ftp.Connect();
    return app.exec();
}
