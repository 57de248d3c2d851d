#pragma once
// "&New Session" starts a second client process. Its password must reach the new process
// without ever being readable by others: not on the command line (the process list shows it)
// and not in the environment (/proc/PID/environ keeps it for the whole run). It travels over a
// pipe that is the new process's standard input; the environment only says that it is there.
#include <QString>
#include <QStringList>

// Starts `program` with `arguments`, detached; a non-empty `password` is written into a pipe that
// becomes the new process's standard input, then the pipe is closed. False when the start failed.
bool StartWithHandedPassword(const QString& program, const QStringList& arguments, const QString& password);

// In the new process: the password handed over on standard input, once (empty when none was).
// Reads only when the starter said so and only from a pipe, never waiting for more than is there.
QString TakeHandedPassword();

// The same for a given descriptor (tests).
QString ReadHandedPassword(int fd);

// The variable that tells the new process a password waits on its standard input.
inline constexpr const char* HandedPasswordVariable = "CORVANE_PASSWORD_ON_STDIN";
