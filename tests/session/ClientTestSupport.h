#pragma once
// A main window offscreen with its own data directory and scripted prompts, recording every
// session-log line with its kind.
#include "client/session/Main.h"
#include "client/panes/PaneWidgets.h"
#include "client/session/QuickConnectBar.h"
#include "client/session/StatusBarController.h"
#include "client/session/StatusLogView.h"
#include "platform/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace corvane::test {

struct TLoggedLine {
    QString text;
    TLogKind kind;
};

class TRecordingMain : public TfrmMain {
public:
    explicit TRecordingMain(std::unique_ptr<TPrompts> prompts) : TfrmMain(std::move(prompts))
    {
        QObject::connect(&StatusLog(), &TStatusLogView::lineLogged, this,
                         [this](const QString& text, int kind) { Logged.push_back({text, TLogKind(kind)}); });
    }
    bool HasLine(const QString& text) const;
    bool HasLineStartingWith(const QString& prefix, TLogKind kind) const;
    std::vector<TLoggedLine> Logged;
};

// A fresh data directory (CORVANE_HOME) per test; files may be written before the window is made.
class TMainWindowFixture {
public:
    TMainWindowFixture();
    ~TMainWindowFixture();

    QString Home() const { return home_.path(); }
    void WriteFile(const QString& name, const QByteArray& content);
    QByteArray ReadFile(const QString& name) const;

    // Creates and shows the window (its first resize has happened when this returns).
    TRecordingMain& Open();
    void Close();
    TRecordingMain& Window() { return *window_; }
    TScriptedPrompts& Prompts() { return *prompts_; }

private:
    QTemporaryDir home_;
    QByteArray oldHome_;
    TScriptedPrompts* prompts_ = nullptr;
    std::unique_ptr<TRecordingMain> window_;
};

// Runs the event loop until `done` or `timeoutMs` passed; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace corvane::test
