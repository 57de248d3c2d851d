// stats.dat as the session updates it: logins, stored and received files, and what is not counted.
#include "client/session/StatisticsUpdates.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Members are built in declaration order: the folder, then the file inside it, then the list the
// error callback appends to, and last the updater that uses both, so reordering them would hand
// the updater an unbuilt member.
class StatisticsUpdatesTest : public ::testing::Test {
protected:
    // Reads the whole file on each call; a missing or unreadable file gives an empty array.
    QByteArray FileBytes() const
    {
        QFile f(file.FileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    TIniFile file{dir.filePath("stats.dat")};
    QStringList reported;
    TStatisticsUpdates updates{file, [this](const QString& e) { reported.append(e); }};
};

TEST_F(StatisticsUpdatesTest, LoginToAStoredSiteCountsAndStamps)
{
    const QDateTime first(QDate(2025, 1, 2), QTime(3, 4));
    const QDateTime second(QDate(2025, 6, 7), QTime(8, 9));
    updates.LoggedIn("Mirror", first);
    updates.LoggedIn("Mirror", second);
    EXPECT_EQ(file.ReadInteger("Mirror", "ConnectCount", -1), 2);
    // LastConnect holds the latest login in the system locale's short format, so the second login
    // replaces the first stamp.
    EXPECT_EQ(file.ReadString("Mirror", "LastConnect"), QLocale::system().toString(second, QLocale::ShortFormat));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(StatisticsUpdatesTest, TransfersAddUpButViewingAndQuickConnectionsDoNot)
{
    updates.AddUploadStatistics("Mirror", 1500);
    updates.AddDownloadStatistics("Mirror", 2048);
    // A download for viewing or editing adds neither bytes nor a file: the totals below are those
    // of the 2048-byte download alone.
    updates.AddDownloadStatistics("Mirror", 999, /*forViewingOrEditing=*/true);
    EXPECT_EQ(file.ReadString("Mirror", "BytesUp"), "1500");
    EXPECT_EQ(file.ReadString("Mirror", "FilesUp"), "1");
    EXPECT_EQ(file.ReadString("Mirror", "BytesDown"), "2048");
    EXPECT_EQ(file.ReadString("Mirror", "FilesDown"), "1");

    const QByteArray before = FileBytes();
    updates.LoggedIn(QString(), QDateTime::currentDateTime());
    updates.AddUploadStatistics(QString(), 10);
    updates.AddDownloadStatistics(QString(), 10);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(StatisticsUpdatesTest, AValueThatIsNotANumberIsReportedAndLeftAlone)
{
    file.WriteString("Mirror", "BytesDown", "lots");
    const QByteArray before = FileBytes();
    // Where TStatistics throws on such a value, the updater hands a message naming the value to
    // its callback and leaves the file byte for byte as it was.
    updates.AddDownloadStatistics("Mirror", 100);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.front().contains("lots")) << reported.front().toStdString();
    EXPECT_EQ(FileBytes(), before);
}

} // namespace
