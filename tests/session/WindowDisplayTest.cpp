// The main window's controls as the display settings and the user's devices make them: fonts,
// headers and row selection from the settings, the session log's frame and scroll bar, fitted
// columns, the wheel of a touchpad, and the event sounds.
#include "ClientTestSupport.h"
#include "client/panes/FitColumns.h"
#include "client/panes/PaneWidgets.h"
#include "client/session/EventSound.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSoundEffect>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane::test;

namespace {

// Fitted columns are what fitting them again gives: the size column at least 50, the first
// column taking what the others leave (plain auto-size leaves both to the content).
::testing::AssertionResult Fitted(TCorvListView& list)
{
    std::vector<int> before;
    for (int i = 0; i < int(list.Model().Columns().size()); ++i)
        before.push_back(list.ColumnWidth(i));
    FitColumns(list);
    std::vector<int> after;
    for (int i = 0; i < int(list.Model().Columns().size()); ++i)
        after.push_back(list.ColumnWidth(i));
    if (before == after)
        return ::testing::AssertionSuccess();
    auto text = [](const std::vector<int>& widths) {
        std::string out;
        for (int w : widths)
            out += std::to_string(w) + " ";
        return out;
    };
    return ::testing::AssertionFailure() << list.objectName().toStdString() << " in " << list.width() << ": columns "
                                         << text(before) << "instead of " << text(after);
}

TEST(DisplaySettings, DefaultsShowHeadersSelectTheFirstColumnAndKeepTheDesktopFont)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    for (TCorvListView* pane : {w.LocalPane().List(), w.RemotePane().List()}) {
        EXPECT_TRUE(pane->ShowColumnHeaders());
        EXPECT_FALSE(pane->RowSelect());
        EXPECT_EQ(pane->font(), QApplication::font());
    }
    EXPECT_TRUE(w.Queue().RowSelect()); // the queue always selects whole rows
}

TEST(DisplaySettings, HeadersRowSelectionAndFontReachThePanesTheQueueAndTheLog)
{
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", "[Setup]\r\nHideHeader=1\r\nSelectLine=1\r\nFontName=DejaVu Serif\r\nFontSize=13\r\n");
    TRecordingMain& w = f.Open();
    for (TCorvListView* pane : {w.LocalPane().List(), w.RemotePane().List()}) {
        EXPECT_FALSE(pane->ShowColumnHeaders());
        EXPECT_TRUE(pane->RowSelect());
    }
    for (QWidget* control : {static_cast<QWidget*>(w.LocalPane().List()), static_cast<QWidget*>(w.RemotePane().List()),
                             static_cast<QWidget*>(&w.Queue()), static_cast<QWidget*>(&w.Console())}) {
        EXPECT_EQ(control->font().family(), "DejaVu Serif") << control->objectName().toStdString();
        EXPECT_EQ(control->font().pointSize(), 13) << control->objectName().toStdString();
    }
    EXPECT_TRUE(w.Queue().ShowColumnHeaders()); // the queue keeps its headers
}

TEST(SessionLog, HasAFrameAVerticalScrollBarAndNoAddressMarking)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    TcXConsole& log = w.Console();
    EXPECT_NE(log.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(log.VerticalScrollBar());
    EXPECT_FALSE(log.URLRecognize);
    log.AddLine("230 See www.example.com for news", 0u);
    EXPECT_FALSE(log.Line(log.Count() - 1).Text.contains(QChar(1) + QStringLiteral("04")));

    // The bar scrolls the log back.
    for (int i = 0; i < 200; ++i)
        log.AddLine(QStringLiteral("line %1").arg(i), 0u);
    QCoreApplication::processEvents(); // the bar follows the lines at the end of the turn
    QScrollBar* bar = log.verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(log.ScrollPosition(), bar->maximum() / 2);
}

TEST(Columns, FittedAtTheFirstResizeAndAfterEverySplitterMove)
{
    QTemporaryDir local;
    for (int i = 0; i < 5; ++i)
        QFile(local.filePath(QStringLiteral("f%1.txt").arg(i))).open(QIODevice::WriteOnly);
    TMainWindowFixture f;
    // A window that fits the screen, so that the first resize is the only one.
    f.WriteFile("corvane.ini", QStringLiteral("[Setup]\r\nPath=%1\r\nWindowState=1\r\nLeft=0\r\nTop=0\r\n"
                                              "Width=760\r\nHeight=540\r\nQueueSize=300\r\n")
                                   .arg(local.path())
                                   .toUtf8());
    TRecordingMain& w = f.Open();
    ASSERT_EQ(w.width(), 760);
    QCoreApplication::processEvents(); // the fitting follows the first layout
    EXPECT_TRUE(Fitted(w.Queue()));
    EXPECT_TRUE(Fitted(*w.LocalPane().List()));

    QList<int> sizes = w.PaneSplitter()->sizes();
    w.PaneSplitter()->setSizes({sizes[0] + 150, sizes[1] - 150});
    emit w.PaneSplitter()->splitterMoved(sizes[0] + 150, 1);
    EXPECT_TRUE(Fitted(*w.LocalPane().List()));
    EXPECT_TRUE(Fitted(*w.RemotePane().List()));

    sizes = w.QueueSplitter()->sizes();
    w.QueueSplitter()->setSizes({sizes[0] + 120, sizes[1] - 120});
    emit w.QueueSplitter()->splitterMoved(sizes[0] + 120, 1);
    EXPECT_TRUE(Fitted(w.Queue()));
}

TEST(Wheel, TouchpadStepsBelowOneNotchAddUpAndScrollTheFocusedList)
{
    QTemporaryDir local;
    for (int i = 0; i < 300; ++i)
        QFile(local.filePath(QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0')))).open(QIODevice::WriteOnly);
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", QStringLiteral("[Setup]\r\nPath=%1\r\n").arg(local.path()).toUtf8());
    TRecordingMain& w = f.Open();
    QTreeView* view = w.LocalPane().List()->DetailsView();
    w.activateWindow();
    view->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == view; }, 2000));
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    bar->setValue(0);

    auto turn = [&](int delta) {
        const QPointF at(view->viewport()->rect().center());
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    const int notch = QApplication::wheelScrollLines() * bar->singleStep();
    for (int i = 0; i < 3; ++i)
        turn(-30);
    EXPECT_EQ(bar->value(), 0); // three quarters of a notch: not yet
    turn(-30);
    EXPECT_EQ(bar->value(), notch);
    turn(-120);
    EXPECT_EQ(bar->value(), 2 * notch);
    for (int i = 0; i < 8; ++i)
        turn(15);
    EXPECT_EQ(bar->value(), notch);
}

// A short, silent wave file (PCM, mono, 8 kHz, 16 bits).
QByteArray SilentWave(int samples)
{
    QByteArray data(samples * 2, '\0');
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    return "RIFF" + le32(36 + data.size()) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(8000)
        + le32(16000) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
}

TEST(EventSound, WaveFilesArePlayedAndOtherKindsBeep)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath("connected.wav");
    {
        QFile file(wave);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SilentWave(800));
    }
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    TEventSound& sound = TEventSound::For(&w);
    EXPECT_EQ(&TEventSound::For(&w), &sound);
    int beeps = 0;
    sound.Beep = [&beeps] { ++beeps; };

    struct SoundCase {
        int kind;
        QString file;
        int beeps;
    };
    const SoundCase cases[] = {
        {0, wave, 0}, {1, {}, 1}, {2, {}, 1}, {5, wave, 1}, {6, {}, 1}, {6, dir.filePath("missing.wav"), 1}, {7, {}, 0},
    };
    for (const SoundCase& c : cases) {
        beeps = 0;
        w.PlayEventSound(c.kind, c.file);
        EXPECT_EQ(beeps, c.beeps) << "kind " << c.kind << " file " << c.file.toStdString();
    }
    EXPECT_EQ(sound.Player(), nullptr);

    beeps = 0;
    w.PlayEventSound(6, wave);
    ASSERT_NE(sound.Player(), nullptr);
    EXPECT_EQ(sound.Player()->source(), QUrl::fromLocalFile(wave));
    // The file is read by the sound system; it is a proper wave file, so no beep replaces it
    // (a machine without a sound device reports an error, and then the beep stands in).
    WaitUntil([&] { return sound.Player()->status() != QSoundEffect::Loading
                           && sound.Player()->status() != QSoundEffect::Null; }, 5000);
    if (sound.Player()->status() == QSoundEffect::Ready)
        EXPECT_EQ(beeps, 0);
    else
        EXPECT_EQ(beeps, 1);
}

} // namespace
