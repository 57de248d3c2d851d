// panes-bench HOST PORT USER PASSWORD DIR — lists DIR into the remote pane of a shown window
// (offscreen works) and prints, on one line:
//   connect_ms  from Connect to the logged-in event
//   first_line_ms, received_ms  from the listing request to the first line and to the end of the data
//   list_ms     from the listing request to the pane filled, sorted, fitted and painted
//   rows        rows shown
//   rss_empty_kib  resident memory with the empty window shown and logged in
//   rss_listed_kib resident memory with the listing shown
//   rss_settled_kib resident memory half a second later, the events in between handled (what the
//                  window holds while the user looks at the listing)
// Exit status 1 when the listing failed.
#include "client/panes/FtpRemoteSource.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/Panes.h"
#include "controls/corvview.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QTimer>

#include <cstdio>

namespace {

long ResidentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class TBenchHost : public TPaneHost {
public:
    TSessionState State = ssLoggingIn;
    std::function<void()> OnFinished;
    TSessionState SessionState() const override { return State; }
    void SetSessionState(TSessionState state) override { State = state; }
    void SetBusy() override {}
    void SetReady() override { State = ssReady; }
    void ShowStatus(int) override {}
    void LogLine(const QString& text, TLogKind) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void RemoteListingFinished() override
    {
        SetReady();
        if (OnFinished)
            OnFinished();
    }
};

class TNoPrompts : public TPrompts {
public:
    TPromptResult MessageBox(TMessageKind, const QString&, const QString&, TMessageButtons) override { return prOk; }
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
};

class TNoDialogs : public TPaneDialogs {
public:
    bool FindText(QString&) override { return false; }
    QString SaveFileName(const QString&, const QString&) override { return QString(); }
    bool PrintLines(const QStringList&, const QFont&) override { return false; }
    void ShowMessageWindow(const QString&, const QStringList&) override {}
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: panes-bench HOST PORT USER PASSWORD DIR\n");
        return 2;
    }
    QObject ftpOwner; // a TFtp lives under an owner
    TFtp& ftp = *new TFtp(&ftpOwner);
    ftp.SetFtpServer(QString::fromLocal8Bit(argv[1]));
    ftp.FtpPort = quint16(QByteArray(argv[2]).toUInt());
    ftp.UserName = QString::fromLocal8Bit(argv[3]);
    ftp.UserPassword = QString::fromLocal8Bit(argv[4]);
    ftp.InitialDirectory = QString::fromLocal8Bit(argv[5]);
    ftp.UsePasv = true;
    ftp.ServerDetect = true;

    TFtpRemoteSource source(ftp);
    TBenchHost host;
    TNoPrompts prompts;
    TNoDialogs dialogs;
    TSettings settings;
    TPaneOptions options{settings};
    TPanes panes(host, source, prompts, dialogs, options);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(panes.LocalPane());
    layout->addWidget(panes.RemotePane());
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    qint64 connectMs = 0;
    qint64 listMs = 0;
    qint64 firstLineMs = -1;
    qint64 receivedMs = 0;
    long rssEmpty = 0;
    long rssListed = 0;
    long rssSettled = 0;
    int status = 1;
    // Wired as the window wires the pane: the lines are read from the engine after each block.
    ftp.ReportListingLines = false;
    QObject::connect(&ftp, &TFtp::OnFtpInfo, [&](TFtp*, int info, const QString&) {
        if (info == ftpInfoProgress) {
            if (firstLineMs < 0 && !ftp.Listing.isEmpty())
                firstLineMs = clock.elapsed();
            panes.Remote().TakeArrivedLines();
        }
    });
    QObject::connect(&ftp, &TFtp::OnFtpError, [&](TFtp*, int error, const QString& text) {
        std::fprintf(stderr, "error %d %s\n", error, qPrintable(text));
        QTimer::singleShot(0, &app, [] { QApplication::exit(1); });
    });
    QObject::connect(&ftp, &TFtp::OnListingDone, [&](TFtp*) {
        receivedMs = clock.elapsed();
        panes.Remote().FinishRemoteListing();
    });
    QObject::connect(&ftp, &TFtp::OnLoggedIn, [&](TFtp*) {
        connectMs = clock.restart();
        QApplication::processEvents();
        rssEmpty = ResidentKib();
        clock.restart();
        panes.Remote().RefreshRemoteListing();
    });
    host.OnFinished = [&] {
        panes.RemotePane()->repaint(); // the rows are on screen when this returns
        listMs = clock.elapsed();
        rssListed = ResidentKib();
        status = 0;
        QTimer::singleShot(500, &app, [&] {
            rssSettled = ResidentKib();
            QApplication::exit(0);
        });
    };
    clock.start();
    ftp.Connect();
    QTimer::singleShot(120000, &app, [] { QApplication::exit(1); });
    const int rc = QApplication::exec();
    std::printf("connect_ms=%lld first_line_ms=%lld received_ms=%lld list_ms=%lld rows=%d rss_empty_kib=%ld "
                "rss_listed_kib=%ld rss_settled_kib=%ld\n",
                static_cast<long long>(connectMs), static_cast<long long>(firstLineMs),
                static_cast<long long>(receivedMs), static_cast<long long>(listMs), panes.Remote().View().RowCount(),
                rssEmpty, rssListed, rssSettled);
    ftp.Close();
    return rc != 0 ? rc : status;
}
