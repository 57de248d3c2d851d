#pragma once
// The session log and the status bar's text panels as every concern writes to them: the console
// in the colour of each line's kind, the status bar's panels as they are.
#include "client/common/StatusLog.h"

#include <QObject>

#include <cstdint>

class TcXConsole;
class TStatusBarController;

class TStatusLogView : public QObject, public TStatusLog {
    Q_OBJECT
public:
    TStatusLogView(TcXConsole& console, TStatusBarController& status, QObject* parent = nullptr);

    void LogLine(const QString& text, TLogKind kind) override;
    void ClearLog() override;
    void SetStatusPanel(int panel, const QString& text) override;

signals:
    // Every line as it was logged (the DDE client link and tests listen).
    void lineLogged(const QString& text, int kind);

private:
    TcXConsole& console_;
    TStatusBarController& status_;
};

// The console colour of a kind of log line (0xBBGGRR).
std::uint32_t LogKindColour(TLogKind kind);
