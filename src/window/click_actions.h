#pragma once
// What a completed click on a hit region does. Interface thread only.
#include <string>

// The links of the community row, in the order of its icons
// (kHitSocialFirst on, and TopBarInput::linked).
inline constexpr const wchar_t* kCommunityLinkKeys[] = {L"discord", L"instagram", L"tiktok", L"youtube",
                                                        L"facebook"};

// Acts on the region id of a completed click (a press and a release over the
// same region). The window also calls it with -1 when press and release were
// over different regions while a dropdown list or the language menu is open,
// so that it closes.
void HandleClick(int id);

// The play button and Enter: starts the game with the main window as the
// owner of its boxes, and once the game runs the launcher ends by destroying
// that window.
void PlayGame();

// Opens the page of a LinkTable key ("shop", "discord", ...) in the default
// browser; a key without a web address does nothing.
void OpenLink(const std::wstring& key);

// Asks the shell to open the URL as a web page, owned by the main window,
// when it begins with "https://" or "http://"; anything else is dropped. The
// URL is the shell's file to open, never part of a command line.
void OpenWebAddress(const std::wstring& url);

// The click rules' effects beyond UiState and the language. They start at the
// real operations; tests put recorders in to watch a click without a browser,
// a game or a window.
struct ClickEffects {
  void (*shell_open_url)(const std::wstring& url);  // reached only by web addresses
  void (*minimise_window)();
  void (*close_window)();  // the launcher ends
  void (*step_carousel)(int direction);
  void (*start_repair)();
  void (*start_update)();  // "try again": a normal run, not a repair
  void (*launch_game)();
  void (*open_options_panel)();
  void (*options_panel_click)(int id);
};

extern ClickEffects click_effects;
