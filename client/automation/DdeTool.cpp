// corvane-dde: the "other program" of the local command endpoint, for users and tests.
//   corvane-dde poke SERVICE TOPIC ITEM TEXT    pokes TEXT into ITEM (exit 0 when it was taken)
//   corvane-dde request SERVICE TOPIC ITEM      prints the item's text
//   corvane-dde serve SERVICE TOPIC             prints every message poked to it, one a line,
//                                               until ended (SIGINT or SIGTERM)
// The exit status is non-zero when no such endpoint answers (or refuses).
#include "client/automation/LinkEndpoint.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace corvane::automation;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: corvane-dde poke SERVICE TOPIC ITEM TEXT\n"
                 "       corvane-dde request SERVICE TOPIC ITEM\n"
                 "       corvane-dde serve SERVICE TOPIC\n");
    return 2;
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "corvane-dde: %s\n", qPrintable(text));
    return 1;
}

// A message as text: up to its terminating zero byte.
QByteArray TextOf(QByteArray data)
{
    if (const qsizetype zero = data.indexOf('\0'); zero >= 0)
        data.truncate(zero);
    return data;
}

int Serve(const QString& service, const QString& topic)
{
    TLinkServer server;
    server.OnPoke = [](const QByteArray&, const QByteArray& data) {
        QByteArray line = TextOf(data);
        line.replace('\n', ' ');
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return true;
    };
    server.OnRefused = [](const QString& text) { std::fprintf(stderr, "corvane-dde: %s\n", qPrintable(text)); };
    // The window keeps its link open for the whole session: no idle limit for the one it serves.
    server.IdleTimeoutMs = 24 * 3600 * 1000;
    if (!server.Listen(service, topic))
        return Fail(server.ListenError());
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    std::fprintf(stderr, "corvane-dde: serving %s\n", qPrintable(server.Path()));
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    watch.start(100);
    QCoreApplication::exec();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString verb = args[0];
    if (verb == QLatin1String("serve") && args.size() == 3)
        return Serve(args[1], args[2]);
    if (verb == QLatin1String("poke") && args.size() == 5) {
        TLinkConnection link;
        if (!link.Open(args[1], args[2]))
            return Fail(link.Error());
        QByteArray data = args[4].toUtf8();
        data += '\0';
        const std::optional<TLinkMessage> answer = link.Poke(args[3].toUtf8(), data);
        if (!answer)
            return Fail(link.Error());
        if (answer->Kind != TLinkKind::Accepted)
            return Fail(QStringLiteral("refused: ") + QString::fromUtf8(answer->Data));
        return 0;
    }
    if (verb == QLatin1String("request") && args.size() == 4) {
        TLinkConnection link;
        if (!link.Open(args[1], args[2]))
            return Fail(link.Error());
        const std::optional<TLinkMessage> answer = link.Request(args[3].toUtf8());
        if (!answer)
            return Fail(link.Error());
        if (answer->Kind != TLinkKind::Data)
            return Fail(QStringLiteral("refused: ") + QString::fromUtf8(answer->Data));
        const QByteArray text = TextOf(answer->Data);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    return Usage();
}
