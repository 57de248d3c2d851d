/*
 * Turns any exception that escapes an event handler, or reaches std::terminate, into a five-line
 * error.log and a message box. TCorvaneApplication::notify runs each delivery through
 * DeliverGuarded. That function catches whatever escapes, makes a message with ExceptionMessage
 * and hands it to the reporter in currentReporter. The terminate handler does the same and then
 * aborts. One reporter is current at a time: Install sets it, and its destructor clears it.
 * ReportCrash gathers the session context, writes the file and then shows where it is, or why it
 * could not be written.
 */
#include "client/session/CrashReport.h"

#include "client/common/ProductInfo.h"
#include "platform/DataDir.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

namespace {
// Not owned. While it is null, every report goes to the standard error stream only.
TCrashReporter* currentReporter = nullptr;
}

namespace {
// Each value stays on its own line: a message that spans lines would shift the ones after it.
QString OneLine(QString text)
{
    // CR LF is replaced first so that it becomes one blank rather than two; "a\r\nb" gives "a b".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

QStringList CrashReportLines(const QString& message, const TCrashContext& context)
{
    // Example: a connected session in state 3 gives the lines "CS = 1" and "LC = 3".
    return {QStringLiteral("E = ") + OneLine(message),
            QStringLiteral("V = ") + corvane::ProductVersion(),
            QStringLiteral("CS = ") + (context.SessionConnected ? QStringLiteral("1") : QStringLiteral("0")),
            QStringLiteral("LC = ") + QString::number(context.SessionState),
            QStringLiteral("ST = ") + OneLine(context.SystemText)};
}

QString CrashReportMessage(const QString& logPath)
{
    return QStringLiteral("An internal error has occured.  The file: \"") + QDir::toNativeSeparators(logPath)
        + QStringLiteral("\" has been created with information about this error.  Please forward this file to: ")
        + corvane::SupportAddress()
        + QStringLiteral(", along with a brief description of what you did before it occured.  Thank You!");
}

QString ExceptionMessage(std::exception_ptr error)
{
    // A null pointer arrives when terminate runs with no exception in flight.
    if (!error)
        return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool WriteCrashReport(const QString& path, const QStringList& lines, QString* error)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier error.log
    // as it was.
    QSaveFile file(path);
    QByteArray text;
    for (const QString& line : lines)
        text += line.toLocal8Bit() + "\r\n";
    // A short write counts as a failure; commit is then never reached and the temporary file is
    // discarded.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

TCrashReporter::TCrashReporter(TPrompts& prompts, std::function<TCrashContext()> context)
    : prompts_(prompts), context_(std::move(context))
{
}

// Only the reporter that is current clears the pointer, so one installed later stays in place.
TCrashReporter::~TCrashReporter()
{
    if (currentReporter == this)
        currentReporter = nullptr;
}

TCrashReporter* TCrashReporter::Current()
{
    return currentReporter;
}

void TCrashReporter::Install()
{
    currentReporter = this;
}

void TCrashReporter::ReportCrash(const QString& message)
{
    // A second error raised while a report is being written or shown would open another box; it is
    // printed instead.
    if (reporting_) {
        std::fprintf(stderr, "Corvane: error while reporting an error: %s\n", message.toLocal8Bit().constData());
        return;
    }
    reporting_ = true;
    TCrashContext context;
    // If the callback throws, the defaults stay: not connected, state 0, no system text.
    try {
        if (context_)
            context = context_();
    } catch (...) {
        // The session is in no state to describe itself; the error itself is what matters.
    }
    const QString path = DataFilePath(QStringLiteral("error.log"));
    QString writeError;
    try {
        if (WriteCrashReport(path, CrashReportLines(message, context), &writeError))
            prompts_.ShowError(CrashReportMessage(path));
        else
            prompts_.ShowError(QStringLiteral("An internal error has occured: ") + message
                               + QStringLiteral("\n\nThe file: \"") + QDir::toNativeSeparators(path)
                               + QStringLiteral("\" could not be written (") + writeError
                               + QStringLiteral(").  Please tell ") + corvane::SupportAddress()
                               + QStringLiteral(" about this error and what you did before it occured."));
    } catch (...) {
        // The report itself failed, so the bare message is all that is left to give.
        std::fprintf(stderr, "Corvane: %s\n", message.toLocal8Bit().constData());
    }
    // This is reached on every path after the flag was set, so the next error is reported
    // normally.
    reporting_ = false;
}

bool DeliverGuarded(const std::function<bool()>& deliver, TCrashReporter* reporter)
{
    try {
        return deliver();
    } catch (...) {
        // Inside a catch block current_exception yields the escaped exception, so its what() text
        // is used.
        const QString message = ExceptionMessage(std::current_exception());
        if (reporter)
            reporter->ReportCrash(message);
        else
            std::fprintf(stderr, "Corvane: unhandled error: %s\n", message.toLocal8Bit().constData());
        // The event counts as not handled, and the loop goes on.
        return false;
    }
}

TCorvaneApplication::TCorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TCorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    // The reporter is looked up on each event, so one installed after start-up still gets the
    // errors.
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); }, TCrashReporter::Current());
}

void InstallTerminateHandler()
{
    std::set_terminate([] {
        const QString message = ExceptionMessage(std::current_exception());
        if (TCrashReporter* reporter = TCrashReporter::Current())
            reporter->ReportCrash(message);
        else
            std::fprintf(stderr, "Corvane: unhandled error: %s\n", message.toLocal8Bit().constData());
        // A terminate handler must not return, so the program ends here once the report is done.
        std::abort();
    });
}
