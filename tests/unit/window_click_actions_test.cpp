/*
 * Checks what a click on each region id does, without a real browser, window or game. HandleClick
 * reads and changes shared globals (ui, the news list, the link table, the worker record, the
 * language) and acts on the outside through click_effects, which the tests fill with recorders
 * that append to calls. ClickScope sets those globals up and puts them back, so it must be alive
 * before a test changes them. The large table gives state before, id, expected calls and state
 * after; the smaller tests cover the slide clock, the detail view's link and the address filter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/links.h"
#include "content/news.h"
#include "core/languages.h"
#include "support/temp_dir.h"
#include "update/worker_status.h"
#include "window/click_actions.h"
#include "window/ui_state.h"

namespace {

// What the click rules asked of the outside world, in order.
std::vector<std::string> calls;

// Cuts each wide character to a char, which keeps the text right for ASCII only; the addresses
// used here are ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The initialisers are positional, so their order must follow the order of the fields in
// ClickEffects. The lambdas capture nothing and write to the global calls.
const ClickEffects kRecorders = {
    [](const std::wstring& url) { calls.push_back("open " + Narrow(url)); },
    [] { calls.push_back("minimise"); },
    [] { calls.push_back("close"); },
    [](int direction) { calls.push_back("step " + std::to_string(direction)); },
    [] { calls.push_back("repair"); },
    [] { calls.push_back("update"); },
    [] { calls.push_back("launch"); },
    [] { calls.push_back("options"); },
    [](int id) { calls.push_back("options click " + std::to_string(id)); },
};

// Replaces the whole list with count cards titled "card 0", "card 1" and so on; 0 leaves it empty.
void SetCardCount(int count) {
  news_list.clear();
  for (int i = 0; i < count; ++i) {
    NewsCard card;
    // Only the title is set. With no link on the card, the detail view's open button (201) has
    // nothing to open in the table's rows.
    card.title = L"card " + std::to_wstring(i);
    news_list.push_back(std::move(card));
  }
}

// A fresh interface, worker record and game folder per case, with the
// recorders in place of the browser, the window and the game.
struct ClickScope {
  GameFolderScope game;
  // Starts empty and takes the real news by a swap in the constructor. The other saved_ members
  // copy their globals in their initialisers, which run before the constructor's body changes
  // anything.
  NewsList saved_news;
  ClickEffects saved_effects = click_effects;
  UiState saved_ui = ui;
  int saved_language = current_language.load();
  LinkTable saved_links = link_table;
  ClickScope() {
    news_list.swap(saved_news);
    SetCardCount(20);  // a dot for every id the dots may take
    click_effects = kRecorders;
    calls.clear();
    ui = UiState{};
    // Language 0 is the current one in each case, so row id 60 picks what is already set and 61 to
    // 65 are real changes.
    current_language.store(0);
    link_table = {
        {L"register", L"https://register.example"},
        {L"wiki", L"wiki.example"},          // no scheme
        {L"shop", L"HTTPS://SHOP.EXAMPLE"},  // scheme in capitals
        {L"support", L"https://support.example"},
        {L"discord", L"http://discord.example"},
        {L"instagram", L""},
        {L"tiktok", L"javascript:alert(1)"},
        // no "youtube"
        {L"facebook", L"https://facebook.example"},
    };
  }
  ~ClickScope() {
    news_list.swap(saved_news);
    click_effects = saved_effects;
    ui = saved_ui;
    current_language.store(saved_language);
    link_table = saved_links;
    // The worker record has no saved copy: it goes back to fixed values, idle, in the connect
    // phase and with the game present.
    worker_status.running.store(false);
    worker_status.phase.store(kPhaseConnect);
    worker_status.game_missing.store(false);
  }
};

// The part of ui that clicks may change, used both as the state to set and as the state to expect;
// -1 means no dropdown or no detail view. Rows fill it by position: {-1, false, 2, 2} is no
// dropdown, no menu, the detail view on card 2 and card 2 in the centre.
struct Layers {
  int dropdown = -1;
  bool menu = false;
  int detail = -1;
  int card = 0;
  int slide = 0;
};

// The worker record a click meets. The defaults describe an idle worker after a good run, the
// state in which play is allowed.
struct Worker {
  bool running = false;
  int32_t phase = kPhaseReady;
  bool game_missing = false;  // the run ended without the game installed
};

// One row of the table. The last four members have defaults, so a short row expects language 0 to
// stay, no language file and 20 listed cards. A row that needs another card count must spell out
// the members before it, as in "0, nullptr, 3".
struct ClickCase {
  const char* name;
  Layers before;
  Worker worker;
  int id;
  std::vector<std::string> calls;
  Layers after;
  int language_after = 0;
  const char* language_file = nullptr;  // expected content; null: no file written
  int cards = 20;                       // news cards listed
};

const Worker kReady{};
const Worker kRunning{true, kPhaseDownload};
const Layers kNone{};
const Layers kMenu{-1, true};

// Ids carry an index. Dots start at 30: id 32 is card 2, which from card 0 slides right (+1),
// while id 30 from card 2 slides left (-1). Language rows start at 60: id 65 is language 5 and
// writes "tr". The rows also fix the order in which layers take a click: an open dropdown first,
// then the language menu, then the regions below. Play needs an idle worker, an installed game and
// a phase other than connect.
const ClickCase kCases[] = {
    // Links: only "https://" and "http://" as written ever reach the shell.
    {"home does nothing", kNone, kReady, 1, {}, kNone},
    {"sign-up opens its link", kNone, kReady, 2, {"open https://register.example"}, kNone},
    {"wiki without a scheme is not opened", kNone, kReady, 3, {}, kNone},
    {"shop with a capitalised scheme is not opened", kNone, kReady, 4, {}, kNone},
    {"support opens its link", kNone, kReady, 5, {"open https://support.example"}, kNone},
    {"discord opens an http link", kNone, kReady, 10, {"open http://discord.example"}, kNone},
    {"instagram with an empty URL does nothing", kNone, kReady, 11, {}, kNone},
    {"tiktok with another scheme does nothing", kNone, kReady, 12, {}, kNone},
    {"youtube without an entry does nothing", kNone, kReady, 13, {}, kNone},
    {"facebook opens its link", kNone, kReady, 14, {"open https://facebook.example"}, kNone},
    // Window buttons and the carousel.
    {"minimise", kNone, kReady, 20, {"minimise"}, kNone},
    {"close", kNone, kReady, 21, {"close"}, kNone},
    {"left side card steps left", kNone, kReady, 22, {"step -1"}, kNone},
    {"right side card steps right", kNone, kReady, 23, {"step 1"}, kNone},
    {"read-more opens the centre card", {-1, false, -1, 2}, kReady, 24, {}, {-1, false, 2, 2}},
    {"card body opens the centre card", {-1, false, -1, 1}, kReady, 25, {}, {-1, false, 1, 1}},
    {"third dot from the first card slides right", kNone, kReady, 32, {}, {-1, false, -1, 2, +1}},
    {"first dot from the third card slides left", {-1, false, -1, 2}, kReady, 30, {}, {-1, false, -1, 0, -1}},
    {"dot of the centre card does nothing", {-1, false, -1, 1}, kReady, 31, {}, {-1, false, -1, 1}},
    {"dot during a slide is ignored", {-1, false, -1, 1, +1}, kReady, 33, {}, {-1, false, -1, 1, +1}},
    {"last dot id", kNone, kReady, 49, {}, {-1, false, -1, 19, +1}},
    // The regions are the last frame's: after the news are read again with
    // fewer cards, a dot or the centre card may name a card no longer listed.
    {"dot of a card no longer listed", kNone, kReady, 35, {}, kNone, 0, nullptr, 3},
    {"read-more of a centre card no longer listed", {-1, false, -1, 5}, kReady, 24, {}, {-1, false, -1, 5},
     0, nullptr, 3},
    {"card body with no cards at all", kNone, kReady, 25, {}, kNone, 0, nullptr, 0},
    // The status strip.
    {"repair while idle", kNone, kReady, 50, {"repair"}, kNone},
    {"repair refused while the worker runs", kNone, kRunning, 50, {}, kNone},
    {"chooser opens the language menu", kNone, kReady, 51, {}, kMenu},
    {"gear opens the options panel", kNone, kReady, 52, {"options"}, kNone},
    {"play when ready", kNone, kReady, 53, {"launch"}, kNone},
    {"play after going offline", kNone, {false, kPhaseOffline}, 53, {"launch"}, kNone},
    {"play after a failed run", kNone, {false, kPhaseFailed}, 53, {"launch"}, kNone},
    {"play refused while running", kNone, kRunning, 53, {}, kNone},
    {"play refused while running a repair from ready", kNone, {true, kPhaseReady}, 53, {}, kNone},
    {"play refused in connect without a worker", kNone, {false, kPhaseConnect}, 53, {}, kNone},
    {"play refused offline before a first install", kNone, {false, kPhaseOffline, true}, 53, {}, kNone},
    {"play refused after a first install failed", kNone, {false, kPhaseFailed, true}, 53, {}, kNone},
    {"play refused with a bad signature and no game", kNone, {false, kPhaseBadSig, true}, 53, {}, kNone},
    {"play after an older release was refused", kNone, {false, kPhaseOlder}, 53, {"launch"}, kNone},
    {"play after the server's release went out of date", kNone, {false, kPhaseOutdated}, 53, {"launch"}, kNone},
    {"play refused out of date before a first install", kNone, {false, kPhaseOutdated, true}, 53, {}, kNone},
    // "Try again" is a normal run, offered after offline, refused and failed runs only.
    {"try again after going offline", kNone, {false, kPhaseOffline}, 54, {"update"}, kNone},
    {"try again after a failed run", kNone, {false, kPhaseFailed}, 54, {"update"}, kNone},
    {"try again before a first install", kNone, {false, kPhaseOffline, true}, 54, {"update"}, kNone},
    {"try again refused while running", kNone, {true, kPhaseOffline}, 54, {}, kNone},
    {"try again refused when ready", kNone, kReady, 54, {}, kNone},
    {"try again after a bad signature", kNone, {false, kPhaseBadSig}, 54, {"update"}, kNone},
    {"try again after an older release", kNone, {false, kPhaseOlder}, 54, {"update"}, kNone},
    {"try again after the server's release went out of date", kNone, {false, kPhaseOutdated}, 54, {"update"}, kNone},
    // The options panel's controls and the detail view.
    {"options control 70", kNone, kReady, 70, {"options click 70"}, kNone},
    {"options control 80", kNone, kReady, 80, {"options click 80"}, kNone},
    {"the panel's repair while idle", kNone, kReady, 78, {"repair"}, kNone},
    {"the panel's repair refused while the worker runs", kNone, kRunning, 78, {}, kNone},
    {"dropdown: the repair's position only closes the list", {72}, kReady, 78, {"options click 78"}, {72}},
    {"69 is nothing", kNone, kReady, 69, {}, kNone},
    {"81 is nothing", kNone, kReady, 81, {}, kNone},
    {"detail close", {-1, false, 1}, kReady, 200, {}, kNone},
    {"detail open button without cards does nothing", {-1, false, 0}, kReady, 201, {}, {-1, false, 0}},
    {"open button with no detail view does nothing", kNone, kReady, 201, {}, kNone},
    {"inside the detail box, off its buttons", {-1, false, 1}, kReady, 300, {}, {-1, false, 1}},
    {"no region", kNone, kReady, -1, {}, kNone},
    {"unknown id", kNone, kReady, 999, {}, kNone},
    // An open dropdown list takes every click, whatever lies under it.
    {"dropdown: play position only closes the list", {72}, kReady, 53, {"options click 53"}, {72}},
    {"dropdown: press and release apart", {76}, kReady, -1, {"options click -1"}, {76}},
    {"dropdown: list entry", {77}, kReady, 102, {"options click 102"}, {77}},
    {"dropdown before the language menu", {72, true}, kReady, 61, {"options click 61"}, {72, true}},
    // An open language menu: any click closes it; a row picks its language.
    {"menu: close button position only closes the menu", kMenu, kReady, 21, {}, kNone},
    {"menu: play position only closes the menu", kMenu, kReady, 53, {}, kNone},
    {"menu: try-again position only closes the menu", kMenu, {false, kPhaseOffline}, 54, {}, kNone},
    {"menu: chooser again closes it", kMenu, kReady, 51, {}, kNone},
    {"menu: blocker", kMenu, kReady, 300, {}, kNone},
    {"menu: press and release apart", kMenu, kReady, -1, {}, kNone},
    {"menu: English row", kMenu, kReady, 61, {}, kNone, 1, "en\r\n"},
    {"menu: Turkish row", kMenu, kReady, 65, {}, kNone, 5, "tr\r\n"},
    {"menu: current row changes nothing, writes nothing", kMenu, kReady, 60, {}, kNone, 0, nullptr},
    {"menu: 66 is no row", kMenu, kReady, 66, {}, kNone},
    {"menu over the detail view: only the menu closes", {-1, true, 2}, kReady, 200, {}, {-1, false, 2}},
};

TEST(HandleClick, RulesTable) {
  for (const ClickCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, and before the fields below are set: its constructor resets ui and
    // lists 20 cards, so it would undo them if it came later.
    ClickScope scope;
    // Replaces the scope's 20 cards, since some rows test ids left over from a longer list.
    SetCardCount(c.cards);
    ui.open_dropdown = c.before.dropdown;
    ui.language_menu_open = c.before.menu;
    ui.detail_card = c.before.detail;
    ui.current_card = c.before.card;
    ui.slide_direction = c.before.slide;
    worker_status.running.store(c.worker.running);
    worker_status.phase.store(c.worker.phase);
    worker_status.game_missing.store(c.worker.game_missing);

    HandleClick(c.id);

    // The whole list is compared, so an extra call, a missing one or a different order fails the
    // row.
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(ui.open_dropdown, c.after.dropdown);
    EXPECT_EQ(ui.language_menu_open, c.after.menu);
    EXPECT_EQ(ui.detail_card, c.after.detail);
    EXPECT_EQ(ui.current_card, c.after.card);
    EXPECT_EQ(ui.slide_direction, c.after.slide);
    EXPECT_EQ(current_language.load(), c.language_after);
    std::string file;
    // A row without an expected file must find none, not even one holding the old language. That
    // works because each row starts with a game folder of its own.
    const bool written = ReadFileBytes(LanguageFilePath(), &file);
    if (c.language_file) {
      EXPECT_TRUE(written);
      EXPECT_EQ(file, c.language_file);
    } else {
      // Shows the content that should not have been written.
      EXPECT_FALSE(written) << file;
    }
  }
}

TEST(HandleClick, DotStartsTheSlideClockNow) {
  ClickScope scope;
  ui.slide_start = 0;
  ui.last_card_change = 0;
  // HandleClick takes no time argument and reads the clock itself, so the test can only enclose
  // the start between two readings.
  const double before = NowSeconds();
  // Id 31 is card 1; the centre card is 0, so this starts a slide and is not the click that does
  // nothing.
  HandleClick(31);
  const double after = NowSeconds();
  EXPECT_GE(ui.slide_start, before);
  EXPECT_LE(ui.slide_start, after);
  // Both times come from one reading, so the wait for the next automatic advance counts from the
  // start of this slide.
  EXPECT_EQ(ui.last_card_change, ui.slide_start);
}

TEST(HandleClick, DetailOpenButtonOpensTheCardsWebAddressOnly) {
  ClickScope scope;
  // The scope's 20 cards carry no links; three cards with known links take their place, and their
  // order gives the detail numbers 0 to 2 used below.
  news_list.clear();
  for (const wchar_t* link : {L"https://news.example/a", L"", L"HTTPS://NEWS.EXAMPLE"}) {
    NewsCard card;
    card.title = L"t";
    card.link = link;  // the loader keeps only web addresses; the click checks again
    news_list.push_back(std::move(card));
  }
  struct Case {
    int detail;
    std::vector<std::string> calls;
  } cases[] = {
      {0, {"open https://news.example/a"}},
      {1, {}},   // no link
      {2, {}},   // capitalised scheme
      {3, {}},   // beyond a list read again with fewer cards
      {-1, {}},  // no detail view
  };
  for (const Case& c : cases) {
    // One scope serves all the cases here, so the recorded calls are emptied by hand.
    calls.clear();
    ui.detail_card = c.detail;
    // 201 is the detail view's open button.
    HandleClick(201);
    EXPECT_EQ(calls, c.calls) << c.detail;
    EXPECT_EQ(ui.detail_card, c.detail);  // the view stays open
  }
}

TEST(OpenWebAddress, OnlyWebAddressesReachTheShell) {
  ClickScope scope;
  for (const wchar_t* url : {L"https://a.example", L"HTTPS://a.example", L"a.example", L"",
                             L"file:///C:/Windows/system32/calc.exe", L"C:\\Windows\\notepad.exe",
                             L"http://b.example/?q=1&r=2"})
    OpenWebAddress(url);
  EXPECT_EQ(calls, (std::vector<std::string>{"open https://a.example", "open http://b.example/?q=1&r=2"}));
}

}  // namespace
