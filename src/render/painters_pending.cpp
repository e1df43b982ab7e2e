// TEMPORARY. Empty bodies of operations whose real code comes with other
// changes, so that the launcher links meanwhile. Each of them draws or does
// nothing; nothing here pretends to work. Whoever lands the real function
// deletes its entry here (and its line in window/pending_operations.h).
#include "render/painters.h"
#include "update/self_update.h"
#include "update/worker.h"
#include "window/pending_operations.h"


// Pending the update worker: no run ever starts.
bool StartWorker() { return false; }
void StartRepair() {}

// Pending the launcher self-update's relaunch.
void Relaunch() {}
