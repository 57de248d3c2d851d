#pragma once
// The stored form of every saved password (sites, proxy password, login history).
//
// This is obfuscation, not encryption: it keeps a password from being read at a glance, and
// anyone with the file can recover it. Other files rely on this exact form.
#include <QChar>
#include <QString>

// The first character of a scrambled password.
inline constexpr QChar PasswordMarker = QChar(127);

// Marker, then for each byte of the password (UTF-8) the byte plus a fixed offset (modulo 256)
// followed by a random filler character from "2" to "c". Saving the same password twice gives
// different text.
QString ScramblePassword(const QString& password);

// Takes the characters at positions 2, 4, 6, ... and subtracts the offset (modulo 256). The bytes
// are read as UTF-8, or as 8-bit characters when they are not valid UTF-8 (passwords stored by
// older versions). The marker is not tested: every stored password is read this way.
QString UnscramblePassword(const QString& stored);
