#pragma once
#include <string>

// Operations the window calls that other changes bring: the news feed, the
// links, the game options and launch, the options panel. Their bodies wait
// in render/painters_pending.cpp. Whoever lands one moves its declaration to
// its own header, includes that header where this one is included, and
// deletes both its line here and its body there.

void LoadNews();          // rebuilds the news cards from launcher\news.txt
int NewsCardCount();      // number of news cards now in the list
std::wstring NewsCardLink(int index);  // the card's link, empty when it has none
