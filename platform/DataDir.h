#pragma once
// Where the program keeps corvane.ini, sites.ini, stats.dat, qfile.dat and error.log.
#include <QString>

// $CORVANE_HOME when set; else the program's own directory when it may be written to; else
// ~/.config/corvane/ (following XDG_CONFIG_HOME). The directory is created when missing.
// Evaluated on every call, so a test that sets CORVANE_HOME sees its own directory.
QString DataDirectory();

// DataDirectory() + "/" + fileName.
QString DataFilePath(const QString& fileName);
