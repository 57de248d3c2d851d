#pragma once
// The two windows the file operations open: the properties and permissions dialog and the
// built-in text editor. The file operations (client/panes) use this interface; the dialogs
// (client/dialogs) implement it; tests answer without a window.
#include "ftp/FtpTypes.h"
#include "ftp/NameCodec.h"
#include "ftp/RawListing.h"

#include <QString>

// What the properties dialog is opened on: the first selected row of the active pane.
struct TPropertiesSubject {
    bool Remote = false;
    QString Caption;
    // Remote: the raw lines of the listing shown, the server kind and the site's encoding they
    // are read with (the caption is a name as that encoding decoded it).
    TRawListing Listing;
    TFTPServerType ServerType = ftpstDefault;
    TNameCodec Names;
    // Local: the directory (with separator), the row's size and date texts and its kind.
    QString LocalDir;
    QString SizeText;
    QString DateText;
    bool IsFolder = false;
    bool IsFile = false;
};

struct TPropertiesOutcome {
    bool Available = true;  // false: the dialog had no name to show
    QString Command;        // the raw command to send ("SITE CHMOD 750 pub"), empty for none
};

class TFileDialogs {
public:
    virtual ~TFileDialogs() = default;
    // The modal "Properties" dialog; the command OK asks for.
    virtual TPropertiesOutcome ShowProperties(const TPropertiesSubject& subject) = 0;
    // The built-in editor on a local file; true when it was closed by "&Re-Upload" (the file then
    // holds the edited text), false when aborted.
    virtual bool EditFile(const QString& path) = 0;
};
