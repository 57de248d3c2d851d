#include "client/session/EventSound.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

TEventSound::TEventSound(QObject* parent) : QObject(parent), Beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("EventSound"));
}

TEventSound::~TEventSound() = default;

TEventSound& TEventSound::For(QObject* owner)
{
    if (auto* existing = owner->findChild<TEventSound*>(QStringLiteral("EventSound"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new TEventSound(owner);
}

void TEventSound::Play(int kind, const QString& waveFile)
{
    if (kind < 1 || kind > 6)
        return;
    if (kind != 6 || waveFile.trimmed().isEmpty() || !QFileInfo(waveFile).isFile()) {
        Beep();
        return;
    }
    if (!player_) {
        player_ = new QSoundEffect(this);
        connect(player_, &QSoundEffect::statusChanged, this, &TEventSound::PlayerStatusChanged);
    }
    const QUrl source = QUrl::fromLocalFile(QFileInfo(waveFile).absoluteFilePath());
    if (player_->source() != source)
        player_->setSource(source);  // loads in the background; play() starts once it is loaded
    else if (player_->status() == QSoundEffect::Error) {
        Beep();
        return;
    }
    player_->play();
}

void TEventSound::PlayerStatusChanged()
{
    // A file that is not a wave file the player reads, or no sound device: the beep instead.
    if (player_->status() == QSoundEffect::Error)
        Beep();
}
