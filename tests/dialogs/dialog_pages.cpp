// Shows one of the preference dialogs with sample values, for screenshots (scripts/screenshot):
//   dialog-pages prefs PAGE | ascii | rename | custom
// PAGE is the caption of a Preferences page ("General", "Proxy", ...). The dialog sits in the
// middle of a plain backdrop the size of the screen; its place is printed for cropping.
#include "client/dialogs/CustomCommandsDialog.h"
#include "client/dialogs/ExtensionListDialogs.h"
#include "client/dialogs/PreferencesDialog.h"
#include "platform/ScriptedPrompts.h"

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

namespace {

// Fills every page of the Preferences dialog with plausible values, so no page looks empty on a
// screenshot.
TPreferencesForm SampleForm()
{
    TPreferencesForm form;
    TSettings& v = form.Values;
    v.Email = QStringLiteral("guest@example.com");
    v.Path = QStringLiteral("/home/guest/Downloads");
    v.Log = true;
    v.LogFile = QStringLiteral("/home/guest/corvane.log");
    v.DefaultViewer = false;
    v.Viewer = QStringLiteral("/usr/bin/less");
    v.ConnectSound = 6;
    v.ConnectWav = QStringLiteral("/usr/share/sounds/connected.wav");
    v.TransferSound = 2;
    v.SkipEnabled = true;
    v.SkipList = {QStringLiteral("*.tmp"), QStringLiteral("core"), QStringLiteral("Thumbs.db")};
    v.Editor = QStringLiteral("/usr/bin/gedit");
    v.EnableProxy = true;
    v.ProxyHost = QStringLiteral("proxy.example.net");
    v.ProxyUser = QStringLiteral("guest");
    v.ProxyPass = QStringLiteral("secret");
    // The loop adds one text per entry of PreferenceNumbers, read through the member pointer
    // n.Field, so the texts follow that list's order.
    for (const TPreferenceNumber& n : PreferenceNumbers())
        form.NumberTexts.append(QString::number(v.*n.Field));
    // Index 4 is overwritten after the loop, which needs PreferenceNumbers to have at least five
    // entries.
    form.NumberTexts[4] = QStringLiteral("8021");
    form.Editors = {{QStringLiteral(".htm;.html"), QStringLiteral("/usr/bin/bluefish")},
                    {QStringLiteral(".c;.h"), QStringLiteral("/usr/bin/vim")}};
    form.ProxyLines = {QStringLiteral("intranet.example.net"), QStringLiteral("files.example.net")};
    return form;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Without arguments, the tool shows the Preferences dialog on its General page.
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("prefs");
    const QString page = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("General");

    QWidget backdrop;
    backdrop.setWindowTitle(QStringLiteral("Backdrop"));
    backdrop.setStyleSheet(QStringLiteral("background: #3a6ea5;"));
    // The backdrop has a fixed 1280x800 size at the origin, so the printed geometry is always
    // relative to that frame.
    backdrop.setGeometry(0, 0, 1280, 800);
    backdrop.show();

    // The prompts object lives until main returns, which outlasts the dialog that TfrmPref is
    // given it for.
    TScriptedPrompts prompts;
    QDialog* dialog = nullptr;
    if (which == QLatin1String("ascii")) {
        dialog = new TfrmASCII({QStringLiteral("*.TXT"), QStringLiteral("*.HTM"), QStringLiteral("*.HTML"),
                                QStringLiteral("*.PL"), QStringLiteral("*.CGI")});
    } else if (which == QLatin1String("rename")) {
        dialog = new TfrmRename(QList<TRenamePair>{{QStringLiteral(".html"), QStringLiteral(".htm")},
                                 {QStringLiteral(".jpeg"), QStringLiteral(".jpg")}});
    } else if (which == QLatin1String("custom")) {
        auto* custom = new TfrmCustom(QList<TCustomCommand>{{QStringLiteral("Who is on"), QStringLiteral("SITE WHO"), QChar(u'W')},
                                       {QStringLiteral("Make private"), QStringLiteral("SITE CHMOD 600 %f"), QChar(u'P')},
                                       {QStringLiteral("Set mode"), QStringLiteral("SITE CHMOD %d %f"), QChar()}},
                                      {});
        dialog = custom;
        // As it looks with the second command chosen for editing.
        QTimer::singleShot(0, custom, [custom] {
            if (auto* list = custom->findChild<QListWidget*>(QStringLiteral("CustomList")))
                list->setCurrentRow(1);
        });
    } else {
        TPreferencesServices services;
        services.Prompts = &prompts;
        auto* pref = new TfrmPref(SampleForm(), services);
        // Tab captions are compared ignoring case. With no match the dialog keeps its first page;
        // if two tabs matched, the later one would win.
        for (int i = 0; i < pref->Pages()->count(); ++i) {
            if (pref->Pages()->tabText(i).compare(page, Qt::CaseInsensitive) == 0)
                pref->Pages()->setCurrentIndex(i);
        }
        dialog = pref;
    }
    dialog->adjustSize();
    // The dialog is centred on the backdrop: with centre (640,400) and a 400x300 dialog, it is
    // moved to (440,250).
    dialog->move(backdrop.geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->show();
    // After 200 ms the window has its decorations, so the printed frame includes the title bar.
    // The line looks like "geometry WxH+X+Y".
    QTimer::singleShot(200, dialog, [dialog] {
        const QRect frame = dialog->frameGeometry();
        QTextStream(stdout) << "geometry " << frame.width() << 'x' << frame.height() << '+' << frame.x() << '+'
                            << frame.y() << Qt::endl;
    });
    return app.exec();
}
