// Shows both controls with sample rows and coloured session-log lines.
#include "controls/cXConsole.h"
#include "controls/corvview.h"

#include <QApplication>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

namespace {

QList<QIcon> KindIcons()
{
    QStyle* style = QApplication::style();
    return {style->standardIcon(QStyle::SP_FileDialogToParent), style->standardIcon(QStyle::SP_DirIcon),
            style->standardIcon(QStyle::SP_FileLinkIcon), style->standardIcon(QStyle::SP_FileIcon)};
}

std::vector<TListRow> SampleRows()
{
    return {
        {"..", 0, {"", "", ""}},
        {"src", 1, {"", "03/02/24 09:15", "drwxr-xr-x"}},
        {"Docs", 1, {"", "01/11/24 17:40", "drwxr-xr-x"}},
        {"current", 2, {"", "02/20/24 08:05", "lrwxrwxrwx"}},
        {"README.txt", 3, {"2,481", "03/01/24 12:00", "-rw-r--r--"}},
        {"corvane-2.50.tar.gz", 3, {"1,048,576", "02/28/24 22:31", "-rw-r--r--"}},
        {"index.html", 3, {"999", "12/24/23 10:10", "-rw-r--r--"}},
        {"notes.DOC", 3, {"14,336", "11/05/23 16:45", "-rw-------"}},
        {"build.log", 3, {"73", "03/02/24 09:16", "-rw-r--r--"}},
    };
}

TCorvListView* MakeList(QWidget* parent, TViewStyle style)
{
    auto* list = new TCorvListView(parent);
    list->AddColumn("Name", 170);
    list->AddColumn("Size", 80, Qt::AlignRight);
    list->AddColumn("Date", 110);
    list->AddColumn("Attrib", 90);
    // The same icon list serves as both the large and the small image list, so all four view
    // styles draw the same icons.
    list->SetImageLists(KindIcons(), KindIcons());
    list->SetMultiSelect(true);
    // AutoSort is switched on before the rows go in, and the explicit SortBy then orders them by
    // the first column, ascending and not mixed.
    list->AutoSort = true;
    list->Model().SetRows(SampleRows());
    list->SortBy(0, true, false);
    // The style is set last, once the columns, icons and sorted rows are in place.
    list->SetViewStyle(style);
    return list;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QSplitter window(Qt::Vertical);
    auto* panes = new QSplitter(Qt::Horizontal, &window);
    TCorvListView* remote = MakeList(panes, vsReport);
    // The tags tell the two panes apart; row drags carry the tag of the list they come from.
    remote->SetTag(14);
    // Positions are display positions, so this selects the fifth row in sorted order, not the
    // fifth sample row.
    remote->SetSelected(4, true);
    MakeList(panes, vsIcon)->SetTag(12);

    auto* log = new TcXConsole(&window);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const std::uint32_t black = 0x000000, green = 0x008000, navy = 0x800000, red = 0x0000FF;
    log->AddLine("Connecting to ftp.example.org:21 (#1)", black);
    log->AddLine("220 Server ready. Documentation at http://www.example.org/docs/ftp.html", navy);
    log->AddLine("USER anonymous", green);
    log->AddLine("331 Anonymous login ok, send your complete email address as your password", navy);
    log->AddLine("PASS xxxxxx", green);
    log->AddLine("230 Anonymous access granted, restrictions apply. Please mail questions to ftpadmin@example.org "
                 "and remember that this banner is long enough to be wrapped at a word boundary to the width.",
                 navy);
    // A line built from segments stays open until EndLine, and each segment sets its own
    // background, text colour and font style.
    log->AppendSegment("PASV ", -1, TcXConsole::NoColor, green, console::fsBold);
    log->AppendSegment("(segments with their own style and colour) ", -1, 0xE0FFFF, 0x808000, console::fsItalic);
    log->EndLine();
    log->AddLine("227 Entering Passive Mode (192,168,1,20,195,80)", navy);
    log->AddLine("Data connection to 192.168.1.20 refused", red);

    window.resize(1000, 640);
    // Gives the two panes 400 pixels and the log beneath them 240.
    window.setSizes({400, 240});
    window.show();
    // With --quit-after as the first argument the demo closes itself after three seconds, so a run
    // can end without anyone closing the window.
    if (argc > 1 && QString(argv[1]) == "--quit-after")
        QTimer::singleShot(3000, &app, &QApplication::quit);
    return app.exec();
}
