// The properties dialog offscreen: remote rows read from listing lines as four real servers
// print them (numeric and named owners, "s" and "t" in execute places, links), the number and
// the CHMOD OK sends; local rows with their attributes and an unknown size.
#include "client/dialogs/PropertiesDialog.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>

namespace {

TPropertiesSubject Remote(const QStringList& lines, const QString& caption)
{
    TPropertiesSubject s;
    s.Remote = true;
    s.Caption = caption;
    s.ServerType = ftpstUNIX;
    for (const QString& line : lines)
        s.Listing.Append(line);
    return s;
}

QString LabelText(const QDialog& d, const char* name)
{
    const auto* label = d.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

class PropertiesDialog : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Lines as pyftpdlib, vsftpd, proftpd and pure-ftpd listed the same folder (a setgid folder, a
// setuid file, a sticky folder, a link).
struct TServerLine {
    const char* server;
    const char* line;
    const char* caption;
    const char* type;
    const char* owner;
    const char* group;
    int number;
};

const TServerLine kLines[] = {
    {"pyftpdlib", "drwxr-s---   2 root     root         4096 Dec 15 21:33 pub", "pub", "Remote Directory", "root", "root", 750},
    {"vsftpd", "-rwsr-xr-x    1 999      995             3 Dec 15 21:33 setuid.sh", "setuid.sh", "Remote File", "999", "995", 755},
    {"proftpd", "drwxrwxrwt   2 ftptest  ftptest      4096 Dec 15 21:33 sticky", "sticky", "Remote Directory", "ftptest", "ftptest", 777},
    {"pureftpd", "lrwxrwxrwx    1 65534      nogroup             3 Dec 15 21:33 link-to-pub -> pub", "link-to-pub",
     "Remote Symbolic Link", "65534", "nogroup", 777},
    {"pureftpd", "-rwsr-xr-x    1 65534      nogroup             3 Dec 15 21:33 setuid.sh", "setuid.sh", "Remote File",
     "65534", "nogroup", 755},
};

TEST_F(PropertiesDialog, RemoteRowsFromRealServersListingLines)
{
    for (const TServerLine& c : kLines) {
        // The row's own line among others, not first.
        TfrmProperties d(Remote({"total 12", "-rw-r--r-- 1 a b 10 Jan 01 2020 other", QString::fromUtf8(c.line)},
                                QString::fromLatin1(c.caption)));
        SCOPED_TRACE(c.server);
        ASSERT_TRUE(d.Available());
        EXPECT_EQ(LabelText(d, "lblName"), c.caption);
        EXPECT_EQ(LabelText(d, "lblType"), c.type);
        EXPECT_EQ(LabelText(d, "lblOwner"), c.owner);
        EXPECT_EQ(LabelText(d, "lblGroupCaption"), c.group);
        EXPECT_EQ(d.NumberPanel()->text(), QString::number(c.number));
        EXPECT_EQ(d.View().OpeningNumber, c.number);
        // OK without a change sends nothing.
        d.accept();
        EXPECT_TRUE(d.Command().isEmpty());
    }
}

TEST_F(PropertiesDialog, BoxesChangeTheNumberAndOkSendsTheChmod)
{
    TfrmProperties d(Remote({"drwxr-x---    2 joe      staff        4096 Dec 15 21:33 pub"}, "pub"));
    EXPECT_EQ(LabelText(d, "lblSize"), "4,096 bytes");
    EXPECT_EQ(d.NumberPanel()->text(), "750");
    for (int i = 0; i < 9; ++i)
        if (d.PermissionBox(i)->isChecked())
            d.PermissionBox(i)->click();
    EXPECT_EQ(d.NumberPanel()->text(), "0");
    d.PermissionBox(6)->click(); // world read
    EXPECT_EQ(d.NumberPanel()->text(), "4");
    d.PermissionBox(6)->click();
    d.accept();
    EXPECT_EQ(d.Command(), "SITE CHMOD 0 pub");

    TfrmProperties cancelled(Remote({"drwxr-x---    2 joe      staff        4096 Dec 15 21:33 pub"}, "pub"));
    cancelled.PermissionBox(0)->click();
    cancelled.reject();
    EXPECT_TRUE(cancelled.Command().isEmpty());
}

// A name in another encoding than UTF-8 is found by the name the pane shows, read with the
// site's encoding (or the Latin-1 fallback of the default), and OK's CHMOD carries that name.
TEST_F(PropertiesDialog, NamesAreReadWithTheSiteEncoding)
{
    const struct {
        const char* encoding;
        QByteArray name; // as listed
        QString caption; // as the pane shows it
    } rows[] = {
        {"UTF-8", "caf\xe9.txt", QStringLiteral(u"café.txt")},
        {"UTF-8", "caf\xc3\xa9.txt", QStringLiteral(u"café.txt")},
        {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2.txt", QStringLiteral(u"Привет.txt")},
        {"ISO-8859-15", "\xa4uro.txt", QStringLiteral(u"€uro.txt")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoding);
        TPropertiesSubject s = Remote({"-rw-r--r-- 1 a b 10 Jan 01 2020 other"}, row.caption);
        s.Listing.Append(QByteArray("-rw-r----- 1 joe staff 2048 Dec 15 21:33 ") + row.name);
        s.Names = TNameCodec(QString::fromLatin1(row.encoding));
        TfrmProperties d(s);
        ASSERT_TRUE(d.Available());
        EXPECT_EQ(LabelText(d, "lblName"), row.caption);
        EXPECT_EQ(LabelText(d, "lblSize"), "2,048 bytes");
        d.PermissionBox(6)->click(); // world read
        d.accept();
        EXPECT_EQ(d.Command(), "SITE CHMOD 644 " + row.caption);
    }
}

TEST_F(PropertiesDialog, RowWithoutAListingLineIsNotAvailable)
{
    for (const char* caption : {"..", "gone", ""}) {
        TfrmProperties d(Remote({"drwxr-xr-x 2 a b 4096 Jan 01 2020 pub", "drwxr-xr-x 2 a b 4096 Jan 01 2020 .."},
                                QString::fromLatin1(caption)));
        EXPECT_FALSE(d.Available()) << caption;
    }
}

TEST_F(PropertiesDialog, LocalRowsShowAttributesAndUnknownSize)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("locked.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TPropertiesSubject s;
    s.LocalDir = dir.path() + "/";
    s.Caption = "locked.txt";
    s.IsFile = true;
    s.DateText = "1/2/2020 3:04 AM";
    TfrmProperties d(s);
    EXPECT_EQ(LabelText(d, "lblType"), "Local File");
    EXPECT_EQ(LabelText(d, "lblSize"), "(Unknown)");
    EXPECT_EQ(LabelText(d, "lblOwner"), "<none>");
    auto* readOnly = d.findChild<QCheckBox*>("chkReadOnly");
    ASSERT_TRUE(readOnly);
    // root may write anything: the check follows what this user can do.
    EXPECT_EQ(readOnly->isChecked(), !QFileInfo(f.fileName()).isWritable());
    EXPECT_FALSE(d.findChild<QGroupBox*>("grpAttributes")->isEnabled());
    EXPECT_EQ(d.findChild<QCheckBox*>("chkOwnerRead"), nullptr);
    d.accept();
    EXPECT_TRUE(d.Command().isEmpty());

    s.Caption = ".hidden";
    s.IsFile = false;
    s.IsFolder = true;
    s.SizeText = "1,024";
    QDir(dir.path()).mkdir(".hidden");
    TfrmProperties folder(s);
    EXPECT_EQ(LabelText(folder, "lblType"), "Local Directory");
    EXPECT_EQ(LabelText(folder, "lblSize"), "1,024 bytes");
    EXPECT_TRUE(folder.findChild<QCheckBox*>("chkHidden")->isChecked());
}

} // namespace
