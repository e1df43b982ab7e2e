#pragma once
// The game options dialog over the main window.

// Copies the live options into the panel and opens it.
void OpenOptionsPanel();

// A completed click while the panel or one of its dropdown lists is open: a
// control id (70 to 80), a list entry (100 and up), or anything else, which
// only closes an open list.
void OptionsPanelClick(int id);
