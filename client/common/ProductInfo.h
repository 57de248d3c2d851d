#pragma once
// The product's name and version and the maker's addresses: the one place every caption, the
// About box, the crash report and the settings file take them from.
#include <QString>

namespace corvane {

inline QString ProductName() { return QStringLiteral("Corvane"); }
inline QString ProductVersion() { return QStringLiteral("2.50"); }
// The application title and the window caption while no session runs ("Corvane 2.50").
inline QString ProductTitle() { return ProductName() + QLatin1Char(' ') + ProductVersion(); }
// The About box's line ("Corvane v2.50").
inline QString ProductNameWithVersion() { return ProductName() + QStringLiteral(" v") + ProductVersion(); }
// The application title while the close sequence runs.
inline QString ClosingTitle() { return QStringLiteral("Closing ") + ProductName() + QStringLiteral("..."); }
inline QString WebAddress() { return QStringLiteral("https://corvane.example.org/"); }
inline QString SupportAddress() { return QStringLiteral("support@corvane.example.org"); }

// The message of every program start that failed ("Run &Program", "&New Session", the manual).
inline QString CouldNotExecuteMessage(const QString& program)
{
    return QStringLiteral("Could not execute the program \"") + program
        + QStringLiteral("\"  Check to make sure the file path is correct, and that all libraries are available.");
}

} // namespace corvane
