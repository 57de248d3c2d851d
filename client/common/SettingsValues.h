#pragma once
// The settings of corvane.ini's [Setup] section as the program holds them: one object, loaded at
// start and after the preferences dialog, read by every concern through a reference. The member
// initializers are the keys' defaults (the settings table in client/session takes them from here);
// the window keys whose default depends on the window's size are filled in by DefaultSettings.
#include <QString>
#include <QStringList>

struct TSettings {
    // General loader (G)
    // Empty: the desktop's program for the file's type (xdg-open), here as for "Viewer".
    QString Editor;
    QString Path;
    QString Email = QStringLiteral("guest@example.com");
    int Delay = 30;
    int Retry = 10;
    int RetryDelay = 0;
    QString Viewer;
    bool DefaultViewer = true;
    int XferOption = 0;
    bool FreeSpace = true;
    bool ShowHidden = false;
    bool AutoSave = true;
    bool UsePasv = true;
    bool ConfirmDel = true;
    bool ConfirmMove = true;
    bool ExitWarn = true;
    bool ConfirmQueue = true;
    int IdleTime = 45;
    bool Antiidle = true;
    int ResumeMode = 0;
    int UploadMode = 0;
    bool PreserveDate = false;
    bool ReceiveRefresh = true;
    bool AutoRefresh = true;
    bool RestoreState = true;
    bool ShowMessages = true;
    bool MessageWin = true;
    bool EnableProxy = false;
    int ProxyMode = 0;
    QString DDEService;
    QString DDETopic;
    QString DDECommand;
    bool DDEPrompt = false;
    bool DDEFilter = false;
    bool DDEShow = true;
    bool Hide = false;
    bool ShowSiteManager = false;
    int AutoSort = 0;
    bool AlphaSort = false;
    bool LocalAutoSize = true;
    bool RemoteAutoSize = true;
    int DoubleClick = 0;
    int ForceLowerCase = 0;
    bool SkipNull = false;
    bool SkipDir = false;
    bool ShowCps = false;
    int ConnectSound = 0;
    int TransferSound = 0;
    QString ConnectWav;
    QString TransferWav;
    bool Log = false;
    // Lists read by the general loader
    QStringList Extensions;    // ASCII masks; ".txt" is read as "*.txt"
    QStringList RenameRules;
    QStringList SkipList;
    bool SkipEnabled = false;
    QStringList NoProxyHosts;

    // Display loader (D)
    QString ProxyHost;
    int ProxyPort = 21;
    QString ProxyUser;
    QString ProxyPass;         // plain in memory, scrambled in the file
    QString LogFile;
    int BuffSize = 200;
    bool HideHeader = false;
    bool SelectLine = false;
    QString FontName = QStringLiteral("MS Sans Serif");
    int FontSize = 8;

    // Window state (W), written at close
    bool QueueVisible = true;
    bool ShowQueue = true;
    bool ShowToolbar = true;
    bool ShowInfoPanel = true;
    bool ShowLinks = true;
    bool ResolveFile = false;
    int RemoteIcon = 3;
    int LocalIcon = 3;
    int RemoteSize = 0;
    int QueueSize = 0;
    int ServerSize = 80;
    int WindowState = 3;
    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TSettings&) const = default;
};

// An ASCII extension entry as the program holds it: one stored as ".ext" is the mask "*.ext".
inline QString AsciiMaskFromStored(const QString& stored)
{
    return stored.size() > 1 && stored.front() == u'.' ? u'*' + stored : stored;
}