#pragma once
// What a pane row is. The kind doubles as the row's icon index, and the list view's comparers
// sort by it (lower kinds nearer the top), so the values are fixed.
#include <cstdint>

enum PaneEntryKind : int {
    pekParent = 0, // the ".." row
    pekFolder = 1,
    pekLink = 2,   // a symbolic link on the server (not resolved as a file)
    pekFile = 3,
};

// The tags that tell drag sources apart: which list a drag started in.
constexpr int LocalPaneTag = 12;
constexpr int RemotePaneTag = 14;

// View styles as stored in the settings ("LocalIcon", "RemoteIcon").
enum TPaneViewStyle : int { pvsLargeIcons = 0, pvsSmallIcons = 1, pvsList = 2, pvsDetails = 3 };

// Sorting after each fill ("AutoSort").
enum TPaneAutoSort : int { pasName = 0, pasSize = 1, pasDate = 2, pasExtension = 3, pasNone = 4 };
