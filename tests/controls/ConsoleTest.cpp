// TcXConsole as a widget, offscreen: adding, trimming, copying, the log file, painting.
#include "controls/cXConsole.h"

#include "support/QtPrinters.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A line is stored as codes plus text: a style code 0x01 with two digits, then a colour code 0x02
// with six hex digits, then the text. With no icon, ImageIndex is -1, and the total height is just
// this line's height.
TEST(Console, AddLineBuildsOneColouredLine)
{
    TcXConsole console;
    console.AddLine("220 ready", 0x800000);
    console.AddLine("", 0x800000);      // an empty text adds nothing
    console.AddLine("\r\n", 0x800000);  // neither does one of control characters only
    ASSERT_EQ(console.Count(), 1);
    EXPECT_EQ(console.Line(0).Text, QString("\x01" "00" "\x02" "800000" "220 ready"));
    EXPECT_EQ(console.Line(0).ImageIndex, -1);
    EXPECT_EQ(console.TotalHeight(), console.Line(0).Height);
}

TEST(Console, SegmentsMakeOneLineUntilItEnds)
{
    TcXConsole console;
    // The arguments after the text are background, font colour and style. A NoColor background
    // writes no 0x03 code, and fsBold writes style 01. In the second segment the background code
    // comes before the colour code. Nothing counts as a line until EndLine.
    console.AppendSegment("PASV ", -1, TcXConsole::NoColor, 0x008000, console::fsBold);
    console.AppendSegment("reply", -1, 0xFFFFFF, 0x000080, 0);
    EXPECT_EQ(console.Count(), 0);
    console.EndLine();
    ASSERT_EQ(console.Count(), 1);
    EXPECT_EQ(console.Line(0).Text, QString("\x01" "01" "\x02" "008000" "PASV "
                                            "\x01" "00" "\x03" "FFFFFF" "\x02" "000080" "reply"));
}

TEST(Console, KeepsAtMostMaxLinesPlusOne)
{
    TcXConsole console;
    for (int i = 1; i <= 202; ++i)
        console.AddLine(QString("line %1").arg(i), 0);
    EXPECT_EQ(console.Count(), 201);
    EXPECT_EQ(console::PlainText(console.Line(0).Text), "line 2");
}

TEST(Console, AddressesAreMarkedOnlyWhenRecognitionIsOn)
{
    TcXConsole console;
    console.AddLine("see www.example.org now", 0x0000FF);
    // The address gets style 04 and colour FF0000. Then the line's own style 00 and colour 0000FF
    // are written again, so " now" keeps them.
    EXPECT_TRUE(console.Line(0).Text.contains(QString("\x01" "04" "\x02" "FF0000" "www.example.org" "\x01" "00"
                                                      "\x02" "0000FF" " now")));
    console.URLRecognize = false;
    console.AddLine("see www.example.org now", 0x0000FF);
    EXPECT_EQ(console.Line(1).Text, QString("\x01" "00" "\x02" "0000FF" "see www.example.org now"));
}

// Copying gives plain text with every code removed and the segments of one line joined. Every line
// ends in CRLF, including the last.
TEST(Console, CopyToClipboardGivesPlainLinesEndingInCrLf)
{
    TcXConsole console;
    console.AddLine("USER anonymous", 0x008000);
    console.AddLine("230 see http://www.example.org/motd", 0x800000);
    console.AppendSegment("two ", -1, 0xFFFFFF, 0x0000FF, console::fsItalic);
    console.AppendSegment("segments", -1, TcXConsole::NoColor, TcXConsole::NoColor, 0);
    console.EndLine();
    console.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "USER anonymous\r\n230 see http://www.example.org/motd\r\ntwo segments\r\n");
}

TEST(Console, ClearRemovesEverything)
{
    TcXConsole console;
    for (int i = 0; i < 10; ++i)
        console.AddLine("x", 0);
    console.Clear();
    EXPECT_EQ(console.Count(), 0);
    EXPECT_EQ(console.TotalHeight(), 0);
    EXPECT_EQ(console.ScrollPosition(), 0);
    EXPECT_EQ(console.PlainText(), "");
}

// The file already holds a line, which must survive, because kept lines are appended. The line
// added before LogKeep is set is not written. Lines go in as plain text ending in CRLF, with
// addresses free of their marking codes.
TEST(Console, LogKeepAppendsPlainLinesToTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("session.log");
    {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("earlier\r\n");
    }
    TcXConsole console;
    console.SetLogFileName(path);
    ASSERT_EQ(console.LogFileName(), path);
    console.AddLine("not kept", 0);
    console.LogKeep = true;
    console.AddLine("220 ready at ftp://ftp.example.org", 0x800000);
    console.AppendSegment("a ", -1, 0xFFFFFF, 0, console::fsBold);
    console.AppendSegment("b", -1, TcXConsole::NoColor, 0x0000FF, 0);
    console.EndLine();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier\r\n220 ready at ftp://ftp.example.org\r\na b\r\n"));
}

TEST(Console, LogFileThatCannotBeWrittenRaisesFromTheAdd)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("gone");
    ASSERT_TRUE(QDir().mkdir(folder));
    TcXConsole console;
    console.SetLogFileName(folder + "/session.log");
    console.LogKeep = true;
    // The folder is removed only after the name is set, because the setter refuses a name whose
    // folder is missing. The failed write then surfaces as TConsoleLogError from AddLine itself.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_THROW(console.AddLine("lost", 0), console::TConsoleLogError);
}

TEST(Console, LogFileNameIgnoresInvalidNames)
{
    QTemporaryDir dir;
    TcXConsole console;
    const QString good = dir.filePath("ok.log");
    console.SetLogFileName(good);
    // Each name here must be refused and leave the earlier good name in place rather than clear
    // it.
    const QString rejected[] = {
        dir.filePath("missing/x.log"),            // folder does not exist
        "x.log",                                  // no folder part
        dir.path() + "/",                         // no file part
        dir.filePath("a*b.log"), dir.filePath("a?b"), dir.filePath("a:b"), dir.filePath("a\"b"),
        dir.filePath("a<b"), dir.filePath("a>b"), dir.filePath("a|b"),
        dir.filePath(QString(257, 'n')),          // file part too long
    };
    for (const QString& name : rejected) {
        console.SetLogFileName(name);
        EXPECT_EQ(console.LogFileName(), good) << name.toStdString();
    }
    // A file part of 256 characters is the longest accepted, since 257 was refused above. An empty
    // name clears the setting.
    console.SetLogFileName(dir.filePath(QString(256, 'n')));
    EXPECT_EQ(console.LogFileName(), dir.filePath(QString(256, 'n')));
    console.SetLogFileName("");
    EXPECT_EQ(console.LogFileName(), "");
}

TEST(Console, PropertySettersIgnoreValuesOutOfRange)
{
    TcXConsole console;
    EXPECT_EQ(console.MaxLines(), 200);
    EXPECT_EQ(console.MaxRemove(), 1);
    console.SetMaxLines(0);
    console.SetMaxLines(30001);
    EXPECT_EQ(console.MaxLines(), 200);
    // MaxRemove is bounded by the current MaxLines of 200, so 201 is refused and 200 accepted.
    // These setters return nothing, so only the getters show a refusal.
    console.SetMaxRemove(201);
    console.SetMaxRemove(0);
    EXPECT_EQ(console.MaxRemove(), 1);
    console.SetMaxRemove(200);
    EXPECT_EQ(console.MaxRemove(), 200);
    console.SetMaxLines(30000);
    EXPECT_EQ(console.MaxLines(), 30000);
}

// Records what each paint covers.
class RecordingConsole : public TcXConsole {
public:
    std::vector<QRect> painted;

protected:
    // Records the area each paint asks for, then paints normally, so a test can check how much was
    // repainted.
    void paintEvent(QPaintEvent* event) override
    {
        painted.push_back(event->rect());
        TcXConsole::paintEvent(event);
    }
};

TEST(Console, AddingALinePaintsOnlyTheNewStripAndWrapsToTheWidth)
{
    RecordingConsole console;
    console.resize(400, 200);
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    for (int i = 0; i < 40; ++i)
        console.AddLine(QString("line %1").arg(i), 0);
    QCoreApplication::processEvents();
    console.painted.clear();
    console.AddLine("one more", 0x0000FF);
    QCoreApplication::processEvents();
    ASSERT_FALSE(console.painted.empty());
    // Each repaint caused by adding one line to a full view must stay within one row's height.
    for (const QRect& rect : console.painted)
        EXPECT_LE(rect.height(), console.RowHeight());

    // A long line takes several rows, each ending after a blank.
    const QString words = QString("word ").repeated(60).trimmed();
    console.AddLine(words, 0);
    const console::TTextPack& line = console.Line(console.Count() - 1);
    EXPECT_GT(line.WrapPositions.size(), 2u);
    EXPECT_EQ(line.Height, int(line.WrapPositions.size()) * console.RowHeight());
    // The line starts with a 3-character style code and a 7-character colour code, so its last
    // wrap position is 10 more than the text's length.
    const int codes = 3 + 7;
    for (std::size_t r = 0; r + 1 < line.WrapPositions.size(); ++r)
        EXPECT_EQ(line.Text.at(line.WrapPositions[r] - 1), QLatin1Char(' ')) << r;
    EXPECT_EQ(line.WrapPositions.back(), codes + words.size());

    // Scrolled back, new lines leave the view where it is; at the bottom it follows again.
    console.ScrollTo(console.TotalHeight() / 2);
    const auto held = console.ScrollPosition();
    console.AddLine("while scrolled back", 0);
    EXPECT_EQ(console.ScrollPosition(), held);
    console.ScrollTo(console.TotalHeight());
    console.AddLine("at the bottom", 0);
    EXPECT_EQ(console.ScrollPosition(), console.TotalHeight());
}

// What the screen shows after lines arrive in bursts (a busy session adds them faster than the
// window paints) is what a fresh paint of the console shows: the newest line at the bottom,
// nothing left out or doubled; the scroll bar ends at the last line.
TEST(Console, TheScreenShowsEveryLineOfABurstAndTheBarReachesTheEnd)
{
    TcXConsole console;
    console.resize(400, 150);
    console.SetVerticalScrollBar(true);
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    QScrollBar* bar = console.verticalScrollBar();
    // Several rounds of event processing let pending paints and scroll updates run before the
    // screen is grabbed.
    auto paintNow = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    struct TBurst {
        const char* Name;
        int Lines;
        int WordsPerLine; // many words wrap a line over several rows
    };
    // The bursts run in this order on one console, so each starts from the state the last one
    // left. They include more than a screenful for the 150-pixel view, lines wrapped over several
    // rows, and one 200-word line taller than the view.
    const TBurst bursts[] = {
        {"one line", 1, 1},      {"two lines", 2, 1},        {"a screenful and more", 30, 1},
        {"one line again", 1, 1}, {"wrapped lines", 4, 40}, {"a line taller than the view", 1, 200},
        {"short after tall", 3, 1},
    };
    int serial = 0;
    for (const TBurst& burst : bursts) {
        for (int i = 0; i < burst.Lines; ++i)
            console.AddLine(QString("line %1 ").arg(++serial) + QString("word ").repeated(burst.WordsPerLine), 0);
        paintNow();
        // The window grabbed as shown must match a fresh render of the widget, pixel for pixel.
        const QImage screen = console.screen()->grabWindow(console.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = console.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(screen, fresh) << burst.Name;
        // The bar's range is in pixels of content: its maximum is the total height, and while
        // following the newest line its value sits at that maximum.
        EXPECT_EQ(bar->maximum(), console.TotalHeight()) << burst.Name;
        EXPECT_EQ(bar->value(), bar->maximum()) << burst.Name;
        EXPECT_EQ(console.ScrollPosition(), console.TotalHeight()) << burst.Name;
    }
}

TEST(Console, ResizeRewrapsKeepingTheBottom)
{
    TcXConsole console;
    console.resize(600, 200);
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    console.AddLine(QString("word ").repeated(40), 0);
    const std::size_t wideRows = console.Line(0).WrapPositions.size();
    // Narrowing from 600 to 200 pixels rewraps the long line into more rows, while the view stays
    // at the bottom.
    console.resize(200, 200);
    QCoreApplication::processEvents();
    EXPECT_GT(console.Line(0).WrapPositions.size(), wideRows);
    EXPECT_EQ(console.ScrollPosition(), console.TotalHeight());
    // Narrower than 64 pixels: the earlier wrap positions stay.
    const auto before = console.Line(0).WrapPositions;
    console.resize(50, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(console.Line(0).WrapPositions, before);
}

} // namespace
