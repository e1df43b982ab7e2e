#pragma once
// Reading the news and links files again, whenever what they show may have
// changed: another language chosen, or an update that brought new files.
// Interface thread only.

// Reads the news and links again and fits the carousel and the detail view
// to the cards now listed.
void ReloadContent();

// The language menu's choice: stored and saved, and the content read again
// when it was another language than the current one.
void ChooseLanguage(int index);
