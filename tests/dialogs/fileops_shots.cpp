// Shows one of the file operations' windows for screenshots (scripts/screenshot):
//   fileops-shots properties|editor
// "properties" is the dialog of a remote folder as proftpd lists it; "editor" the built-in editor
// on a fetched configuration file with a search result selected.
#include "client/dialogs/EditorWindow.h"
#include "client/dialogs/PropertiesDialog.h"
#include "platform/ScriptedPrompts.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("properties");
    TScriptedPrompts prompts;
    if (which == QLatin1String("properties")) {
        TPropertiesSubject subject;
        subject.Remote = true;
        subject.Caption = QStringLiteral("pub");
        subject.ServerType = ftpstUNIX;
        subject.Listing.Append(QStringLiteral("drwxr-s---   2 ftptest  ftptest      4096 Dec 15 21:33 pub"));
        TfrmProperties dialog(subject);
        dialog.resize(360, 420);
        dialog.show();
        return app.exec();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("# Served by the mirror at ftp.example.org\r\n"
               "[mirror]\r\n"
               "root = /srv/ftp/pub\r\n"
               "refresh = 3600\r\n"
               "exclude = *.tmp, *.part\r\n"
               "\r\n"
               "[limits]\r\n"
               "max_clients = 50\r\n"
               "per_host = 4\r\n"
               "idle_timeout = 300\r\n");
    file.close();
    TfrmEditor editor(path, prompts);
    editor.resize(640, 400);
    editor.show();
    editor.FindFirst(QStringLiteral("refresh"));
    return app.exec();
}
