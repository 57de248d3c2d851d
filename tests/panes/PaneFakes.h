/*
 * Fakes that record what the panes ask of the window, the remote side and the dialogs, and answer
 * from public fields a test sets beforehand. TFakeHost keeps a session state, which SetReady and
 * RemoteListingFinished put back to ready, and counts busy and ready calls. TFakeSource serves a
 * listing that the test fills through Deliver; with Arriving set, the pane reads those same lines
 * in place instead. TFakeDialogs answers find and save questions from fields and keeps whatever
 * was printed or shown. Tests set the fields, call the pane, then check the counters and logs.
 */
#pragma once
// Stand-ins for the window and the FTP component, so the panes run without either.
#include "client/panes/PaneHost.h"
#include "ftp/NameCodec.h"

#include <QStringList>

class TFakeHost : public TPaneHost {
public:
    TSessionState State = ssReady;
    int BusyCalls = 0;
    int ReadyCalls = 0;
    int ListingsFinished = 0;
    QList<int> Statuses;
    QStringList Log;
    bool Script = false;

    TSessionState SessionState() const override { return State; }
    void SetSessionState(TSessionState state) override { State = state; }
    void SetBusy() override { ++BusyCalls; }
    void SetReady() override
    {
        ++ReadyCalls;
        State = ssReady;
    }
    void ShowStatus(int code) override { Statuses << code; }
    void LogLine(const QString& text, TLogKind) override { Log << text; }
    bool ScriptRunning() const override { return Script; }
    // Finishing a listing goes through SetReady, so it also counts as a ready call and always
    // leaves the state at ssReady.
    void RemoteListingFinished() override
    {
        ++ListingsFinished;
        SetReady();
    }
};

class TFakeSource : public TRemoteSource {
public:
    QString Directory = QStringLiteral("/");
    TFTPServerType Kind = ftpstUNIX;
    int ListCalls = 0;
    int UpCalls = 0;
    QStringList ChangeDirs;
    qint64 Bytes = -1;

    QString InitialDirectory() const override { return Directory; }
    void SetInitialDirectory(const QString& dir) override { Directory = dir; }
    TFTPServerType ServerType() const override { return Kind; }
    QString FtpServer() const override { return QStringLiteral("127.0.0.1"); }
    void List() override { ++ListCalls; }
    void ChangeDir(const QString& dir) override { ChangeDirs << dir; }
    void ChangeDirUp() override { ++UpCalls; }
    void SetBytesTransferred(qint64 bytes) override { Bytes = bytes; }
    TRawListing Listing() const override { return Lines; }
    bool ListingSucceeded() const override { return Succeeded; }
    bool Succeeded = true;
    // Set, the pane reads the lines from Lines as they arrive (the window's way) instead of being
    // handed each one.
    bool Arriving = false;
    // Null unless Arriving is set, which is how the pane tells whether to read lines in place or
    // wait to be handed them.
    const TRawListing* ArrivingLines() const override { return Arriving ? &Lines : nullptr; }
    TNameCodec Codec;
    TNameCodec* NameCodec() override { return &Codec; }

    // The lines a listing is about to deliver, kept as the component keeps them.
    TRawListing Lines;
    // Deliver replaces any earlier listing rather than adding to it, so each call sets up exactly
    // one listing.
    void Deliver(const QStringList& lines)
    {
        Lines.clear();
        for (const QString& line : lines)
            Lines.Append(line);
    }
};

class TFakeDialogs : public TPaneDialogs {
public:
    QString FindAnswer;
    QString SavePath;
    QStringList Printed;
    QString WindowCaption;
    QStringList WindowLines;

    // An empty FindAnswer reports the dialog as cancelled, and the pane then does nothing.
    bool FindText(QString& text) override
    {
        text = FindAnswer;
        return !FindAnswer.isEmpty();
    }
    QString SaveFileName(const QString&, const QString&) override { return SavePath; }
    bool PrintLines(const QStringList& lines, const QFont&) override
    {
        Printed = lines;
        return true;
    }
    void ShowMessageWindow(const QString& caption, const QStringList& lines) override
    {
        WindowCaption = caption;
        WindowLines = lines;
    }
};
