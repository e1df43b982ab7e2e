#include "window/click_actions.h"

#include <windows.h>
#include <shellapi.h>

#include <iterator>

#include "content/links.h"
#include "content/news.h"
#include "game/game_launch.h"
#include "render/hit_ids.h"
#include "update/worker_status.h"
#include "window/carousel.h"
#include "window/content_reload.h"
#include "window/options_panel.h"
#include "window/strip_buttons.h"
#include "window/ui_state.h"
#include "window/update_runs.h"

namespace {

void ShellOpenUrl(const std::wstring& url) {
  // "open" on the URL itself: the shell hands it to the default browser as an
  // address. No parameters and no working directory, so a link can open a
  // page and nothing else. The result is not checked.
  ShellExecuteW(ui.main_window, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void MinimiseMainWindow() { ShowWindow(ui.main_window, SW_MINIMIZE); }

void CloseMainWindow() { CloseLauncherWindow(ui.main_window); }

// Page dot of card j: starts a slide towards it unless one is running.
void SelectCard(int card) {
  // The regions are the last frame's: a dot can outlive its card by a frame
  // when the news are read again.
  if (card >= NewsCardCount()) return;
  if (card == ui.current_card || ui.slide_direction != 0) return;
  ui.slide_direction = card > ui.current_card ? +1 : -1;
  ui.current_card = card;
  ui.slide_start = NowSeconds();
  ui.last_card_change = ui.slide_start;
}

// The open button of the news detail view; the view shows the card at
// detail_card, which may lie beyond a list that was read again meanwhile.
void OpenDetailLink() {
  if (ui.detail_card < 0 || ui.detail_card >= NewsCardCount()) return;
  OpenWebAddress(NewsCardLink(ui.detail_card));
}

const wchar_t* const kNavigationKeys[] = {L"register", L"wiki", L"shop", L"support"};
static_assert(std::size(kCommunityLinkKeys) == kHitSocialLast - kHitSocialFirst + 1);
static_assert(std::size(kNavigationKeys) == kHitNavLast - kHitNavFirst + 1);

}  // namespace

ClickEffects click_effects = {
    ShellOpenUrl, MinimiseMainWindow, CloseMainWindow, StepCarousel,     RepairGame,
    UpdateAgain,  PlayGame,           OpenOptionsPanel, OptionsPanelClick,
};

void PlayGame() {
  if (LaunchGame(ui.main_window) && ui.main_window) CloseLauncherWindow(ui.main_window);
}

void OpenWebAddress(const std::wstring& url) {
  if (IsWebAddress(url)) click_effects.shell_open_url(url);
}

void OpenLink(const std::wstring& key) { OpenWebAddress(LinkUrl(key)); }

// Rules in order; the first that applies is the only one (ids in render/hit_ids.h):
//
//   open layer     id                                    effect
//   dropdown list  any, -1 too                           OptionsPanelClick(id); it closes the list
//   language menu  kHitLanguageFirst..kHitLanguageLast   menu closed, ChooseLanguage(id -
//   kHitLanguageFirst) language menu  any other                             menu closed none of
//   these  kHitHome                              nothing (the launcher is the home page)
//                  kHitNavFirst..kHitNavLast             OpenLink of the entry's key
//                  kHitSocialFirst..kHitSocialLast       OpenLink of the entry's key
//                  kHitMinimise, kHitClose               minimise, close the window
//                  kHitCardLeft, kHitCardRight           StepCarousel(-1), StepCarousel(+1)
//                  kHitReadMore, kHitFeaturedCard        detail view of the centre card
//                  kHitFirstDot..kHitLastDot             page dot: slide to card id - kHitFirstDot
//                  a strip button (window/strip_buttons)  its row's action, when its row enables it:
//                                                        repair unless the worker runs, the
//                                                        language menu, the options panel
//                  kOptionsRepairId                      repair, unless the worker runs
//                  kHitPlay                              play, unless the worker runs or connects,
//                                                        or the game is not installed
//                  kHitTryAgain                          a normal update run, after an offline,
//                                                        bad-signature or failed run only
//                  kOptionsFirstId..kOptionsLastId       OptionsPanelClick(id), the repair's aside
//                  kHitDetailClose, kHitDetailOpen       close the detail view, open its link
//                  anything else                         nothing (-1, kModalBlocker, ...)
//
// The news detail view and the options panel need no rule of their own: they
// register kModalBlocker over everything beneath them, so clicks outside
// their buttons arrive as kModalBlocker and do nothing.
void HandleClick(int id) {
  if (ui.open_dropdown != -1) {
    click_effects.options_panel_click(id);
    return;
  }
  if (ui.language_menu_open) {
    ui.language_menu_open = false;
    if (id >= kHitLanguageFirst && id <= kHitLanguageLast) ChooseLanguage(id - kHitLanguageFirst);
    return;
  }
  if (id >= kHitNavFirst && id <= kHitNavLast) {
    OpenLink(kNavigationKeys[id - kHitNavFirst]);
  } else if (id >= kHitSocialFirst && id <= kHitSocialLast) {
    OpenLink(kCommunityLinkKeys[id - kHitSocialFirst]);
  } else if (id >= kHitFirstDot && id <= kHitLastDot) {
    SelectCard(id - kHitFirstDot);
  } else if (id >= kOptionsFirstId && id <= kOptionsLastId && id != kOptionsRepairId) {
    click_effects.options_panel_click(id);
  } else if (const StripButton* button = StripButtonOf(id)) {
    if (!button->enabled || button->enabled()) button->click();
  } else {
    switch (id) {
      case kHitMinimise:
        click_effects.minimise_window();
        break;
      case kHitClose:
        click_effects.close_window();
        break;
      case kHitCardLeft:
        click_effects.step_carousel(-1);
        break;
      case kHitCardRight:
        click_effects.step_carousel(+1);
        break;
      case kHitReadMore:
      case kHitFeaturedCard:
        // Only a card that exists opens a view; any other would be an
        // invisible layer that holds Enter and the carousel.
        if (ui.current_card >= 0 && ui.current_card < NewsCardCount()) ui.detail_card = ui.current_card;
        break;
      case kOptionsRepairId:  // the options panel's "repair files"
        // RepairGame refuses a running worker too; checking here keeps the
        // refusal visible in the rule table and in its tests.
        if (!worker_status.running.load()) click_effects.start_repair();
        break;
      case kHitPlay:
        if (PlayAllowedNow()) click_effects.launch_game();
        break;
      case kHitTryAgain:
        // The line offers it only then; a region left from the last frame
        // must not start a run on top of a running one.
        if (TryAgainOffered(worker_status.phase.load(), worker_status.running.load()))
          click_effects.start_update();
        break;
      case kHitDetailClose:
        ui.detail_card = -1;
        break;
      case kHitDetailOpen:
        OpenDetailLink();
        break;
      default:
        break;
    }
  }
}
