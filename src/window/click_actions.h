#pragma once
// What a completed click on a hit region does.

// Acts on the region id of a completed click (a press and a release over the
// same region). The window also calls it with -1 when press and release were
// over different regions while a dropdown list or the language menu is open,
// so that it closes. Interface thread only.
void HandleClick(int id);
