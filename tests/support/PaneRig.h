#pragma once
// What the headless stand-ins for the main window share (the transfer engine's rig and the file
// operations' rig): the real FTP component, the two panes' list views with the window's columns,
// the real pane controllers over them, scripted prompts, and the routing of the component's
// events to the remote pane that the window does (listing lines, the listing's end, a changed
// directory listed again, the login's first listing). A rig derives from it, is the panes' host,
// and wires what its subject needs on top.
//
// Compiled into the binaries that use it (with the pane controllers they link).
#include "client/panes/FtpRemoteSource.h"
#include "client/panes/LocalPaneController.h"
#include "client/panes/RemotePaneController.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/ScriptedPrompts.h"
#include "support/EventLoopWait.h"

#include <QStringList>

#include <memory>

class TPaneRig : public TPaneHost {
public:
    ~TPaneRig() override;

    QObject owner;            // owns the component and the rig's connections to it
    TFtp* ftp = nullptr;
    TCorvListView localView, remoteView;
    TSettings settings;       // the panes' settings, at the program's defaults
    TPaneOptions paneOptions{settings};
    TScriptedPrompts prompts;
    std::unique_ptr<TFtpRemoteSource> source;
    std::unique_ptr<TLocalPaneController> local;
    std::unique_ptr<TRemotePaneController> remote;

    TSessionState state = ssNotConnected;
    QStringList journal;      // log lines and "ready" (and what the rig adds)
    QStringList errors;       // OnFtpError texts
    int readyCount = 0;

    // Connects and lists the initial directory; true once ready.
    bool Connect(const QString& host, quint16 port, const QString& user, const QString& password,
                 const QString& initialDir = QString(), int ms = 20000);
    // Selects the rows with these captions in a pane.
    static void Select(TCorvListView& view, const QStringList& captions);

    // ---- TPaneHost ----
    TSessionState SessionState() const override { return state; }
    void SetSessionState(TSessionState s) override { state = s; }
    void SetBusy() override {}
    void SetReady() override;
    void ShowStatus(int) override {}
    void LogLine(const QString& text, TLogKind) override { journal << text; }

protected:
    TPaneRig();

private:
    void WirePanes();
};
