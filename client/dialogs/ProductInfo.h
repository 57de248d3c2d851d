#pragma once
// The product's name, version and the maker's addresses, as the About box and the crash report
// show them.
#include <QString>

namespace corvane {

inline QString ProductVersion() { return QStringLiteral("2.50"); }
inline QString ProductNameWithVersion() { return QStringLiteral("Corvane v") + ProductVersion(); }
inline QString WebAddress() { return QStringLiteral("https://corvane.example.org/"); }
inline QString SupportAddress() { return QStringLiteral("support@corvane.example.org"); }

} // namespace corvane
