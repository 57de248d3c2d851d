#pragma once
// The free space of the volumes shown in the local path box, asked off the user-interface thread:
// a volume that does not answer (a dead network mount) leaves its suffix out instead of freezing
// the window.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class TFreeSpace : public QObject {
    Q_OBJECT
public:
    // The one the panes share; lives on the user-interface thread.
    static TFreeSpace& Instance();

    // "   [12.34 Mb free]" for the volume whose root is `root` when its free space is known, else
    // empty. Asks the volume again in the background when the figure is missing or older than a
    // few seconds (never twice at once); `known` then tells when a new figure arrived.
    QString Suffix(const QString& root);

    // Free bytes of the volume at `root`, or nothing when it cannot tell. Blocks while the volume
    // does; called on a background thread. Replaceable for tests.
    std::function<std::optional<qint64>(const QString& root)> Query;

signals:
    void known(const QString& root);

private:
    TFreeSpace();
    void Arrived(const QString& root, std::optional<qint64> bytes);

    struct TFigure {
        std::optional<qint64> bytes;
        QDateTime asked;
    };
    QHash<QString, TFigure> figures_;
    QSet<QString> pending_;
};

// The suffix text for a number of free bytes.
QString FreeSpaceText(qint64 bytes);
