#pragma once
// A private home for setup tests: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a temporary
// folder, so the registry stand-in and the launchers are written there.
#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TPrivateHome {
public:
    TPrivateHome()
    {
        saved_ = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
        qputenv("HOME", (dir_.path() + QStringLiteral("/home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/home/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/home/.local/share")).toLocal8Bit());
    }
    ~TPrivateHome()
    {
        Restore("HOME", saved_[0]);
        Restore("XDG_CONFIG_HOME", saved_[1]);
        Restore("XDG_DATA_HOME", saved_[2]);
    }
    QString Path() const { return dir_.path(); }

private:
    static void Restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QTemporaryDir dir_;
    QList<QByteArray> saved_;
};
