#pragma once
// Operations the window calls that other changes bring: the news feed, the
// links, the options panel. Their bodies wait
// in render/painters_pending.cpp. Whoever lands one moves its declaration to
// its own header, includes that header where this one is included, and
// deletes both its line here and its body there.

