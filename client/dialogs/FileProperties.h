#pragma once
// What the properties dialog shows, as a pure function of its subject: the name, type, size,
// date, owner and group of the row, the nine permission boxes read from the listing line, the
// local attributes, and the command OK sends when the permission number changed.
#include "client/common/FileDialogs.h"

#include <QString>

#include <array>

// Owner read, write, execute; group read, write, execute; world read, write, execute.
using TPermissionBoxes = std::array<bool, 9>;

// The boxes from the first word of a listing line ("-rwxr-x---"): its characters 2 to 10, each
// checked when it is not "-" (so "s" and "t" in an execute place check that box).
TPermissionBoxes PermissionBoxesFromWord(const QString& word);

// The permission number: 400, 200, 100, 40, 20, 10, 4, 2, 1 for the checked boxes, summed and
// written as a plain number ("750"; "0" when none is checked).
int PermissionNumber(const TPermissionBoxes& boxes);

struct TFilePropertiesView {
    bool Remote = false;
    QString Name;    // empty: not available
    QString Type, Size, Date, Owner, Group;
    TPermissionBoxes Boxes{};
    int OpeningNumber = 0;
    bool ReadOnly = false, Hidden = false, Archive = false, System = false;
};

TFilePropertiesView FileProperties(const TPropertiesSubject& subject);

// The command OK sends: "SITE CHMOD <number> <name>" for a remote row whose number changed,
// otherwise nothing.
QString PropertiesCommand(const TFilePropertiesView& view, const TPermissionBoxes& boxes);
