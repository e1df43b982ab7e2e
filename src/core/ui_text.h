#pragma once

// Interface texts of the launcher. Each row is keyed by its Portuguese
// wording (column 0); the other columns follow the language order below.
// Cells are static wide strings; "{}" marks the place of one argument.
constexpr int kLanguageCount = 6;      // pt, en, es, fr, de, tr in this order
constexpr int kUiTextRowCount = 64;
struct UiTextRow { const wchar_t* text[kLanguageCount]; };
extern const UiTextRow kUiTextRows[kUiTextRowCount];
