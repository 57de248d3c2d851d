#pragma once
// The one place unhandled errors end up: an error that escaped an event handler is written to
// error.log in the data directory (with the session's state) and the user is told where the file
// is. The program keeps running.
#include <QApplication>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class TPrompts;

// What the report records about the session besides the error.
struct TCrashContext {
    bool SessionConnected = false;  // the FTP component's control connection is up
    int SessionState = 0;           // TSessionState number
    QString SystemText;             // upper-cased reply to the system query; empty before a login
};

// The five lines of error.log.
QStringList CrashReportLines(const QString& message, const TCrashContext& context);
// The box shown once error.log was written.
QString CrashReportMessage(const QString& logPath);

// The message of the exception in flight or stored in `error` ("Unknown error" when it is not a
// standard exception).
QString ExceptionMessage(std::exception_ptr error);

class TCrashReporter {
public:
    TCrashReporter(TPrompts& prompts, std::function<TCrashContext()> context);
    ~TCrashReporter();

    // Writes error.log (anew) and tells the user. An error while a report is already on screen is
    // only written to the standard error stream, so boxes do not pile up.
    void ReportCrash(const QString& message);

    // The reporter unhandled errors go to (the application's and the terminate handler's).
    static TCrashReporter* Current();
    void Install();

private:
    TPrompts& prompts_;
    std::function<TCrashContext()> context_;
    bool reporting_ = false;
};

// Writes the report lines to `path`, CR LF line ends; false with `error` set when it cannot.
bool WriteCrashReport(const QString& path, const QStringList& lines, QString* error = nullptr);

// Runs one event delivery; an exception escaping it goes to `reporter` (when there is none, to the
// standard error stream) and the delivery counts as not handled.
bool DeliverGuarded(const std::function<bool()>& deliver, TCrashReporter* reporter);

// The application object: every event goes through DeliverGuarded.
class TCorvaneApplication : public QApplication {
public:
    TCorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// For errors outside any event handler (before the event loop runs, in a destructor): the report
// is written and shown, then the program ends, as it must once the runtime gave up.
void InstallTerminateHandler();
