#include "client/sites/Scramble.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace {

// Small, and chosen so that no byte of UTF-8 text wraps round to a control character: UTF-8 never
// uses bytes above 0xF4, and 0xF4 + 3 is still below 0x100.
constexpr int ScrambleOffset = 3;

}  // namespace

QString ScramblePassword(const QString& password)
{
    const QByteArray bytes = password.toUtf8();
    QString stored;
    stored.reserve(1 + 2 * bytes.size());
    stored += PasswordMarker;
    auto* random = QRandomGenerator::global();
    for (const char b : bytes) {
        stored += QChar((static_cast<unsigned char>(b) + ScrambleOffset) % 256);
        stored += QChar(char16_t(random->bounded(50, 100)));
    }
    return stored;
}

QString UnscramblePassword(const QString& stored)
{
    QByteArray bytes;
    bytes.reserve(stored.size() / 2);
    for (qsizetype i = 1; i < stored.size(); i += 2)
        bytes += char((stored[i].unicode() - ScrambleOffset + 256) % 256);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}
