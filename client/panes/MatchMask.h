#pragma once
// The program's one file-mask matcher. Filters, group selection, the skip list, the ASCII
// extension list and script masks all go through it, so they agree on what a mask means.
#include <QString>

// True when `name` matches `mask`. Both are compared in upper case. The rule is chosen by the
// mask's shape (its first and last character and whether it starts with "*."); see MatchMask.cpp.
bool MatchMask(const QString& name, const QString& mask);

// The extension of a name as the matcher sees it: the text from the last "." on, or empty.
QString MaskExtension(const QString& text);
