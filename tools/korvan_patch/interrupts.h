#pragma once
// Ctrl-C and SIGTERM during a publish must not leave a staging folder behind:
// the handler only raises a flag, and the copy loop stops at the next block
// and cleans up.

void CatchInterrupts();
bool InterruptRequested();
