#pragma once
// Operations the window calls that other changes bring: the news feed, the
// links, the options panel. Their bodies wait
// in render/painters_pending.cpp. Whoever lands one moves its declaration to
// its own header, includes that header where this one is included, and
// deletes both its line here and its body there.

void OpenOptionsPanel();  // copies the live options into the panel and opens it
void SetVolumeFromCursor(int slider_id, int x);  // slider 74 or 75 dragged to client x
