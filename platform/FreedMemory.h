#pragma once
// Giving memory the program has freed back to the system.
//
// Reading a long listing allocates and frees a great deal in small pieces (lines, names, sort
// keys in batches); the C library keeps what was freed for later allocations, so the resident
// size after a 100,000-entry listing stays several MiB above what the rows need. Once such a
// burst is over, the freed pages can be handed back.

// Hands the free pages of the heap back to the system (glibc's malloc_trim; nothing where the
// C library has no such call). Costs a few milliseconds after a large burst: call it when the
// user is not waiting, not on the way to showing something.
void ReturnFreedMemory();
