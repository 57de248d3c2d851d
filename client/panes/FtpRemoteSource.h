/*
 * Adapts a TFtp to the TRemoteSource interface the remote pane uses. Each override forwards to the
 * matching member or call of the referenced component, so the pane lists, changes directory and
 * reads listings without depending on the FTP type.
 */
#pragma once
// The session's FTP component as the remote pane's listing source.
#include "client/panes/PaneHost.h"
#include "ftp/Ftp.h"

class TFtpRemoteSource : public TRemoteSource {
public:
    // Only a reference is held, so the TFtp must outlive this source.
    explicit TFtpRemoteSource(TFtp& ftp) : ftp_(ftp) {}
    QString InitialDirectory() const override { return ftp_.InitialDirectory; }
    void SetInitialDirectory(const QString& dir) override { ftp_.InitialDirectory = dir; }
    TFTPServerType ServerType() const override { return ftp_.ServerType; }
    QString FtpServer() const override { return ftp_.FtpServer; }
    void List() override { ftp_.List(); }
    void ChangeDir(const QString& dir) override { ftp_.ChangeDir(dir); }
    void ChangeDirUp() override { ftp_.ChangeDirUp(); }
    void SetBytesTransferred(qint64 bytes) override { ftp_.BytesTransferred = bytes; }
    TRawListing Listing() const override { return ftp_.Listing; }
    // Gives the address of the component's Listing only while ReportListingLines is off; when it
    // is on, the caller gets null.
    const TRawListing* ArrivingLines() const override { return ftp_.ReportListingLines ? nullptr : &ftp_.Listing; }
    bool ListingSucceeded() const override { return ftp_.Success; }
    TNameCodec* NameCodec() override { return &ftp_.NameCodec; }

private:
    TFtp& ftp_;
};
