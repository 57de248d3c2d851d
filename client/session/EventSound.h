#pragma once
// PlayEventSound: the sound after a login and at the end of a batch.
//
// Kinds: 0 nothing; 1 asterisk, 2 beep, 3 exclamation, 4 question, 5 stop; 6 the wave file named
// by the setting, played without waiting for its end. The desktop gives no way to play its named
// sounds, so kinds 1 to 5 are the desktop's beep. Kind 6 beeps as well when no file is set or the
// file cannot be played.
#include <QObject>
#include <QString>

#include <functional>

class QSoundEffect;

class TEventSound : public QObject {
    Q_OBJECT
public:
    explicit TEventSound(QObject* parent = nullptr);
    ~TEventSound() override;

    // The one that belongs to `owner`, made on first use.
    static TEventSound& For(QObject* owner);

    void Play(int kind, const QString& waveFile);

    // The desktop's beep; replaceable for tests.
    std::function<void()> Beep;
    // The player of the last wave file, or null before the first.
    QSoundEffect* Player() const { return player_; }

private:
    void PlayerStatusChanged();

    QSoundEffect* player_ = nullptr;
};
