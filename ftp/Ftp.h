#pragma once
// TFtp: the FTP client component. The inherited TStarSocket is the control connection; three
// owned TStarSocket objects carry the data connections (ListenSocket and DataSocket in active
// mode, PassiveSocket in passive mode).
//
// Use: set the properties, call one operation, wait for its ending event (OnLoggedIn,
// OnDirectoryChanged, OnListingDone, OnFileReceived, OnFileStored, ..., or OnFtpError followed
// by OnFtpQuit), then call the next one.
//
// Events are Qt signals. Every concern that needs one connects to it once, where the window is
// composed (connect(&ftp, &TFtp::OnLoggedIn, this, [this] { ... })); any number of receivers see
// every event, in the order they connected, synchronously.
//
// Deletion: a handler never deletes the component while the engine is running it; it calls
// deleteLater(). The destructor is not public, so `delete ftp` and a TFtp on the stack do not
// compile: a TFtp lives under a QObject owner (which deletes it through QObject) or goes with
// deleteLater(). The engine therefore never checks whether it still exists after an event.
// (A handler that runs a nested event loop must not delete the component from inside it either.)
//
// Errors: OnFtpError ends the session exactly when SessionConnected is already false as it is
// raised: the engine has closed every connection first, and OnFtpQuit follows (or, during the
// connection attempts, the attempt ends as usual). An error raised while SessionConnected is
// still true (a local file that cannot be opened, written or read; a command refused for a line
// break in its argument; a data connection that failed or ended with a reset; a server that sent
// no final reply) belongs to the running operation alone: that operation still ends with its
// usual event, Success false, and the session goes on. Callers tell the two apart by
// SessionConnected, never by the code.
//
// Files: FtpSession.cpp (construction, events, completion, errors, Close), FtpControlLine.cpp
// (the line layer: commands out, reply lines in, reply bounds, dispatch), FtpLogin.cpp
// (attempts, login and single-command replies), FtpDataConnection.cpp (PASV/PORT, the data side
// of transfers), FtpOperations.cpp (the public operations), FtpTls.cpp (AUTH TLS, the certificate,
// PBSZ/PROT, FEAT and protected data connections), SessionLog.cpp.
//
// TLS: with TlsMode other than tmPlain the control connection is encrypted before USER goes
// out (or the login stops: tmExplicitRequired, tmImplicit), and data connections are encrypted
// after PROT P, each resuming the control connection's TLS session. A certificate that neither
// verifies (system store, TlsSettings.CaFile, the host name) nor is in
// TlsSettings.TrustedFingerprints raises OnTlsCertificate: a handler that sets *trust goes on,
// otherwise (and when nothing is connected, as in scripts) the login ends with ftpErrCertificate.
#include "ftp/FeatReply.h"
#include "ftp/FtpCodes.h"
#include "ftp/FtpReply.h"
#include "ftp/FtpReplyStates.h"
#include "ftp/FtpTypes.h"
#include "ftp/NameCodec.h"
#include "ftp/RawListing.h"
#include "net/StarSocket.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

class TFtp : public TStarSocket {
    Q_OBJECT
public:
    explicit TFtp(QObject* owner = nullptr);

    // ---- Published properties (FtpServer, FtpPort and TimeOutConnect are inherited) ----
    QString UserName, UserPassword, UserAccount;
    QString InitialDirectory;       // entered at login; afterwards the current remote directory
    QString LastDirectory;          // read-only: the directory of the last ChangeDir
    QString LocalFile, RemoteFile;  // the files of the next Download or Upload
    qint64 ResumePos = 0;           // set by Download(true); set by the caller before an appending Upload
    TTransferType TransferMode = BinaryTransfer;
    bool UsePasv = false;           // forced on by fwSocks
    bool ShowHiddenFiles = false;   // "LIST -al"; switched off when the server refuses it
    TFTPServerType ServerType = ftpstDefault;
    bool ServerDetect = false;
    TFirewallType FirewallType = fwNone;
    QString ProxyHost, ProxyUser, ProxyPass;
    int ProxyPort = 0;
    QString SocksHost;              // the real server behind a proxy or firewall
    int SocksPort = 0;
    QStringList NoProxyHost;
    int Retry = 0;                  // total number of connection attempts (0 and 1: one)
    int RetryDelay = 0;             // seconds between attempts
    TTlsMode TlsMode = TTlsMode::tmPlain;
    TTlsSettings TlsSettings;       // read at Connect: a CA file to trust, fingerprints trusted for the site
    // Names and paths in commands, and in listings parsed with it (TListingParser::SetNameCodec):
    // the site's encoding, by default UTF-8 with the Latin-1 fallback; a listed name goes back
    // byte-exact. Replaced for each connection.
    TNameCodec NameCodec;
    bool LogSession = false;
    QString LogFile;
    const QString Version = QStringLiteral("TFtp 2.1.0");
    bool Success = false;           // read-only: outcome of the last operation
    QString LocalHost;              // read-only: local address of the control connection

    // ---- Public fields users read ----
    bool SessionConnected = false;  // the control connection is up
    qint64 BytesTransferred = 0;    // progress of the current data connection
    qint64 ElapsedMs = 0;
    TRawListing Listing;            // raw lines of the last listing (LIST or MLSD, as the server sent them)
    QString SystemText;             // upper-cased SYST reply
    TReplyState ReplyState = TReplyState::rsNone; // the awaited reply
    bool Busy = false;              // a command sequence is running
    int ErrorCode = 0;              // error code of the last failure
    bool LoggedIn = false;
    TFtpFeatures Features;          // what the server listed in its FEAT reply (this session)
    bool Encrypted() const;         // the control connection is encrypted
    bool DataEncrypted() const { return protP_; } // data connections are encrypted (PROT P)

    // How long the engine waits for the final reply after a 426 before it ends the transfer with
    // error 13 (a server that drops the data connection may send nothing more).
    int FinalReplyWaitMs = 10000;

    // Binary downloads into a file and uploads from one move the data inside the kernel (splice,
    // sendfile) instead of copying it through the program; ASCII transfers, data connections
    // through SOCKS and encrypted ones always copy. Chosen when each transfer starts; the events
    // are the same either way.
    bool ZeroCopy = true;

    // Each line of a listing is announced as it arrives (ftpInfoListingLine with the line as
    // text) for the subscribers that follow a listing line by line (scripts, the server browser).
    // Off, the lines are only gathered in Listing, where a reader takes them as bytes after each
    // block (ftpInfoProgress) and at the end (OnListingDone): a 100,000-line listing then costs
    // no text conversion and no event per line.
    bool ReportListingLines = true;

    // ---- Operations ----
    void Connect();
    void Quit();
    void Close() override;
    void Quote(const QString& command);
    void ChangeDir(const QString& dir);
    void ChangeDirUp();
    void MakeDir(const QString& dir);
    void RemoveDir(const QString& dir);
    void DeleteFile(const QString& file);
    void RenameFile(const QString& oldName, const QString& newName);
    void Chmod(const QString& file, const QString& mode);
    void List();
    void Download(bool resume);
    void Upload();
    void Abort();
    void AbortTransfer();
    bool IsNoProxyHost(const QString& host);
    // Logging switched or moved while a session runs: the open log is closed when logging goes
    // off or the file changes, and opened on the new file when logging is on and connected, so
    // the next command is in it. LogSession and LogFile take the new values either way.
    void SetLogging(bool on, const QString& file);
    static qint64 LocalFileSize(const QString& fileName);

Q_SIGNALS:
    void OnFtpInfo(TFtp* sender, int info, const QString& addinfo);
    void OnFtpError(TFtp* sender, int error, const QString& addinfo);
    void OnFtpReady(TFtp* sender);
    void OnLoggedIn(TFtp* sender);
    void OnDirectoryChanged(TFtp* sender);
    void OnDirectoryCreated(TFtp* sender);
    void OnDirectoryDeleted(TFtp* sender);
    void OnFileDeleted(TFtp* sender);
    void OnFileReceived(TFtp* sender);
    void OnFileStored(TFtp* sender);
    void OnListingDone(TFtp* sender);
    void OnFileRenamed(TFtp* sender);
    void OnRawCommand(TFtp* sender);
    void OnFtpQuit(TFtp* sender);
    void OnFileCHMOD(TFtp* sender);
    // The server's certificate is not trusted: a handler may show it and set *trust to go on
    // (the engine then trusts its fingerprint for the rest of the session).
    void OnTlsCertificate(TFtp* sender, const TTlsInfo& info, bool* trust);

protected:
    // Not public: see "Deletion" above. QObject's owner and deleteLater() still reach it.
    ~TFtp() override;
    void HostResolved() override;

private:
    friend class TFtpTestAccess;
    using enum TReplyState;

    // Which ending event the next completion raises.
    enum class TPendingOperation {
        poNone, poLoggedIn, poDirectoryChanged, poDirectoryCreated, poDirectoryDeleted,
        poFileDeleted, poFileReceived, poFileStored, poListingDone, poFileRenamed,
    };
    using enum TPendingOperation;

    // How an operation ends (EndOperation): with its pending event, posted so that it runs after
    // the reply that ended it; or at once with OnFtpReady (a refused REST, MKD or RMD),
    // OnRawCommand or OnFileCHMOD.
    enum class TOperationEnd { oeCompletion, oeReady, oeRawCommand, oeChmod };

    // Everything that belongs to one operation. Reset by value when an operation starts
    // (BeginOperation), so nothing of the last one, however it ended, reaches the next.
    struct TOperationState {
        TPendingOperation PendingOperation = TPendingOperation::poNone; // the ending event
        bool DataDone = false;          // the data side of a transfer has finished
        bool ReplyDone = false;         // its final reply has been read
        bool TransferSeen = false;      // a sign of life since the transfer timer last looked
        bool LocalWriteFailed = false;
        bool DataCutShort = false;      // a TLS data connection ended without close_notify
        bool AbortingTransfer = false;  // an Abort whose completion waits for the abort's replies
        bool DownloadStreamSet = false;
        bool TruncatePending = false;   // an overwriting download empties the file once the server accepts
        qint64 DownloadStartPos = 0;
        bool Uploading = false;
        bool UploadAccepted = false;    // active upload: the server has connected
        qint64 UploadChunkSize = 0;     // the block read from the local file ...
        qint64 UploadChunkSent = 0;     // ... and how much of it the socket has taken
        bool UploadZeroCopy = false;    // the upload sends with sendfile from UploadOffset
        qint64 UploadOffset = 0;
        QString RenameTo;
        std::function<void()> DataReady; // what starts once a passive data connection is usable
        std::function<void()> DataTlsReady; // what starts once a data connection's TLS is up
        // Active mode: the transfer command has gone out; before that, a connection the server
        // made waits with its TLS handshake (and then what follows it).
        bool TransferCommandSent = false;
        bool AcceptedBeforeCommand = false;
        std::function<void()> AcceptedThen;
        // A passive data connection through SOCKS: the real target, and the socket's set-up while
        // the proxy's reply is read.
        QString SocksTargetAddress;
        int SocksTargetPort = 0;
        std::uint8_t SavedMode = 0;
        TStarSocket::TNotifyEvent SavedOnData, SavedOnClose;
    };

    // ---- Events ----
    void Info(int info, const QString& addinfo = QString());
    void RaiseError(int code, const QString& addinfo);
    void Note(const QString& text);

    // ---- Attempts (FtpLogin.cpp) and the line layer (FtpControlLine.cpp) ----
    void StartAttempt();
    void ControlConnected();
    void ControlClosed();
    void ControlTimedOut();
    void LoginTimedOut();
    void ControlLine(const QByteArray& line);
    bool BoundReply(const QByteArray& line);
    void ReplyTimedOut();
    int SessionTimeOutMs() const;
    static int ClampedMs(qint64 ms);
    void SendSocksRequest(const QString& address);
    void ReadSocksReply();
    bool SendCommand(const QString& line, TReplyState nextState);
    bool WriteCommand(const QString& line);
    bool WriteRaw(const QByteArray& bytes, bool urgent);
    bool FlushOutbox();
    void RefuseCommand(TReplyState nextState, const QString& why = QString());
    void SetState(TReplyState state, const QByteArray& reason = QByteArray());

    // ---- Reply dispatch (FtpControlLine.cpp) and the login states (FtpLogin.cpp) ----
    void DispatchReply(const QByteArray& line);
    void Fail();
    QString UserCommand() const;
    void OnGreetingReply(const QByteArray& line);
    void OnUserReply(const QByteArray& line);
    void OnPassReply(const QByteArray& line);
    void OnAcctReply(const QByteArray& line);
    void OnSystReply(const QByteArray& line);
    void OnRest100Reply(const QByteArray& line);
    void EnterInitialDirectory();
    void OnLoginCwdReply(const QByteArray& line);
    void OnPwdReply(const QByteArray& line);
    void OnRnfrReply(const QByteArray& line);
    void OnRntoReply(const QByteArray& line);
    void OnMkdRmdReply(const QByteArray& line);
    void OnDeleReply(const QByteArray& line);
    void OnQuitReply(const QByteArray& line);
    void OnChmodReply(const QByteArray& line);
    void OnRawReply(const QByteArray& line);

    // ---- Data connection (FtpDataConnection.cpp) ----
    TStarSocket* ModeSocket() const;
    void CloseDataSockets();
    void BeginDataConnection();
    void UpdateElapsed(qint64 extra = 0);
    QString OpenListener(TStarSocket::TNotifyEvent acceptStep);
    bool AcceptData();
    std::optional<TPasvTarget> UsablePasvTarget(const QByteArray& line);
    void PreparePassive(const TPasvTarget& target, std::uint8_t mode, TStarSocket::TNotifyEvent onData,
                        TStarSocket::TNotifyEvent onClose, std::function<void()> ready);
    void ConnectPassive();
    void PassiveConnected();
    void PassiveSocksReply();
    void DataSideDone();
    void ReplySideDone();
    void EndTransfer(int error, const QString& addinfo);
    void ArmFinalReplyWait();
    void FinalReplyMissing();
    void FinalReply426();
    void AbortReply(const QByteArray& line);
    static bool IsDataOperation(TPendingOperation operation);
    void TransferRefused();
    QString ListCommand() const;
    void CheckDataClose(TStarSocket* socket);
    void CheckCutShort(TStarSocket* socket);
    void ReportCutShort();
    static QString CutShortText();
    void ListingLine(QByteArrayView line);
    void ListingBlock();
    void ListingDone();
    void OnListTypeReply(const QByteArray& line);
    void StartListData();
    void OnListPortReply(const QByteArray& line);
    void OnListPasvReply(const QByteArray& line);
    void OnListReply(const QByteArray& line);
    void DownloadStep();
    void LocalWriteFailure();
    void DrainDownload();
    void TruncateAccepted();
    void FileDone();
    void SetUpDownloadSocket(TStarSocket* socket);
    void RestRefused();
    void OnRetrTypeReply(const QByteArray& line);
    void AfterRetrType();
    void OnRetrPortReply(const QByteArray& line);
    void OnRetrRestActiveReply(const QByteArray& line);
    void OnRetrPasvReply(const QByteArray& line);
    void OnRetrRestPassiveReply(const QByteArray& line);
    void OnRetrReply(const QByteArray& line);
    QString StoreCommand() const;
    void OnStorTypeReply(const QByteArray& line);
    void AfterStorType();
    void OnStorPortReply(const QByteArray& line);
    void OnStorPasvReply(const QByteArray& line);
    void OnStorReply(const QByteArray& line);
    void StartUpload(TStarSocket* socket);
    void StopUpload();
    void UploadStep(TStarSocket* socket);
    void UploadFinished();
    void UploadSendFailed(TStarSocket* socket);
    void UploadReadFailed();
    // ---- Transfers without a copy (FtpZeroCopy.cpp) ----
    bool ZeroCopyUsable() const;
    void UploadStepZeroCopy(TStarSocket* socket);
    void StartTransferTimer();
    void TransferAlive();
    void TransferStalled();

    // ---- FTP over TLS and FEAT (FtpTls.cpp) ----
    QString TlsHostName() const;
    void StartControlTls();
    void ControlTlsDone();
    void OnAuthTlsReply(const QByteArray& line);
    void AfterLogin();
    void OnPbszReply(const QByteArray& line);
    void OnProtReply(const QByteArray& line);
    void RequestFeatures();
    void OnFeatReply(const QByteArray& line);
    void OnOptsUtf8Reply(const QByteArray& line);
    void SecureData(TStarSocket* socket, std::function<void()> then);
    void SecureAcceptedData(std::function<void()> then);
    void ActiveTransferCommandSent();
    void DataTlsDone(TStarSocket* socket);

    // ---- The addresses of a look-up, one after the other (FtpAddressAttempts.cpp) ----
    void ConnectResolvedAddress(qsizetype index);
    bool ConnectNextAddress();
    void AddressTimedOut();
    qint64 AttemptTimeLeftMs() const;

    // ---- EPSV/EPRT and MLSD (FtpExtendedData.cpp) ----
    bool ServerIsIPv6() const;
    bool UsesEpsv() const;
    QString PassiveCommand() const;
    QString ActiveCommand(const QString& address, quint16 port) const;
    std::optional<TPasvTarget> PassiveTarget(const QByteArray& line);
    bool UsesMlsd() const;
    bool MlsdRefused(const QByteArray& line);

    // ---- Operations (FtpOperations.cpp) ----
    bool OperationCheck();
    void BeginOperation(TPendingOperation operation);
    void EndOperation(TOperationEnd end);
    void SendType(TTransferType type, TReplyState nextState);

    // ---- Completion, errors, the end of a session (FtpSession.cpp) ----
    void PostCompletion();
    void Completion();
    void PostQuit();
    void QuitMessage();
    void ReportError(int code, const QString& addinfo = QStringLiteral("Error"));
    bool CheckError();
    void FatalError(int code, const QString& addinfo = QString());
    void RetryOrFail(bool sendQuit);
    void RetryTimerFired();
    void FreeStream();

    // ---- Session log (SessionLog.cpp) ----
    void OpenLog();
    void CloseLog();
    void LogLine(const QString& line);

public:
    // Owned data sockets.
    TStarSocket* ListenSocket = nullptr;
    TStarSocket* DataSocket = nullptr;
    TStarSocket* PassiveSocket = nullptr;

private:
    bool InMessage = false;
    bool LogOpen = false;
    QFile LogText;
    int AttemptCount = 0;
    QTimer* RetryTimer = nullptr;
    QTimer* LoginTimer = nullptr;       // bounds each wait for a reply line during the login
    QTimer* FinalReplyTimer = nullptr;  // bounds the wait after a 426
    QTimer* ReplyTimer = nullptr;       // bounds a multi-line reply from its first line
    QTimer* TransferTimer = nullptr;    // a data operation without any sign of life for the time-out
    QTimer* AddressTimer = nullptr;     // an address's share of the connect time-out, while others remain
    int ReplyLines = 0;                 // lines of the reply being read (before its last line)
    qint64 ReplyBytes = 0;
    QString ServerAddress;          // the FTP server's own address: data connections go there only
    QByteArray Outbox;              // control bytes the socket could not take yet
    QByteArray SocksReply;          // the proxy's reply, gathered until its 8 bytes are in
    bool AwaitingSocksReply = false;
    bool AwaitingAbortSync = false; // replies up to NOOP's 200 after ABOR belong to the abort
    quint64 Generation = 0;         // bumped by Close: drops completions posted before it
    QElapsedTimer StartTick;
    // Upload: the local file, and one buffer for its blocks kept for the session.
    std::unique_ptr<QFile> UploadFile;
    std::vector<char> UploadBuffer;
    TOperationState op_;            // the running operation's state
    TTlsContextPtr tlsContext_;     // this session's TLS (trust and the session data connections resume)
    QString tlsHost_;               // the name or address the certificate must name
    bool protP_ = false;            // PROT P accepted: data connections are encrypted
    std::optional<TTransferType> sessionType_; // the type the server confirmed; none: unknown
    QList<QByteArray> featLines_;   // the FEAT reply's lines, gathered until its last one
    qsizetype addressIndex_ = -1;   // the look-up's address being tried; -1 for an address given as such
    QElapsedTimer attemptClock_;    // since the first connect of this attempt
    bool epsvRefused_ = false;      // the server refused EPSV this session: PASV instead
    bool mlsdRefused_ = false;      // the server refused MLSD this session: LIST instead
};
