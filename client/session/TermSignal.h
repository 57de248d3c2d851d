#pragma once
// SIGTERM as an ordinary event: the signal handler only writes a byte into a pipe, and a socket
// notifier on the other end emits `terminateRequested` on the event loop, where the window can
// close through its normal sequence.
#include <QObject>

class QSocketNotifier;

class TTermSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TTermSignalWatcher(QObject* parent = nullptr);
    ~TTermSignalWatcher() override;

signals:
    void terminateRequested();

private:
    void PipeReadable();
    QSocketNotifier* notifier_ = nullptr;
};
