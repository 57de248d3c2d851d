/*
 * SetUp points CORVANE_HOME at the fixture's own temporary folder and TearDown restores what was
 * there, so Path, through DataFilePath, resolves inside that folder; the static helpers read,
 * write and check file bytes.
 */
#pragma once
// Each test works in its own temporary data directory (CORVANE_HOME).
#include "platform/DataDir.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOldHome = qgetenv("CORVANE_HOME");
        qputenv("CORVANE_HOME", FDir.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // qgetenv gives an empty value both for an unset variable and for one set empty, so either
        // way it ends up unset.
        if (FOldHome.isEmpty())
            qunsetenv("CORVANE_HOME");
        else
            qputenv("CORVANE_HOME", FOldHome);
    }
    QString Path(const QString& name) const { return DataFilePath(name); }

    static QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void PutFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Every line ends with CR LF.
    static bool AllLinesEndCrLf(const QByteArray& bytes)
    {
        // A non-empty buffer must end in CR LF, and every LF must follow a CR: "a\nb\r\n" fails at
        // index 1. A lone CR is not checked, and an empty buffer passes.
        if (!bytes.isEmpty() && !bytes.endsWith("\r\n"))
            return false;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
                return false;
        }
        return true;
    }

    QTemporaryDir FDir;
    QByteArray FOldHome;
};
