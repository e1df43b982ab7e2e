/*
 * Ties each strip button to small functions: the tests read worker_status and ui afresh at each
 * call, and the actions set a ui flag or go through click_effects.
 */
#include "window/strip_buttons.h"

#include <iterator>

#include "render/hit_ids.h"
#include "update/worker_status.h"
#include "window/click_actions.h"
#include "window/ui_state.h"

namespace {

// A run in progress cannot be repaired; RepairGame refuses one too.
bool WorkerIdle() { return !worker_status.running.load(); }
bool LanguageMenuOpen() { return ui.language_menu_open; }
bool OptionsOpen() { return ui.options_open; }

void Repair() { click_effects.start_repair(); }
void OpenLanguageMenu() { ui.language_menu_open = true; }
void OpenOptions() { click_effects.open_options_panel(); }

}  // namespace

// Only the repair row has an enabled test, so the language menu and the options still open during
// a run.
const StripButton kStripButtons[] = {
    {kHitRepair, "repair", L"REPARAR FICHEIROS", WorkerIdle, nullptr, Repair},
    {kHitLanguage, nullptr, nullptr, nullptr, LanguageMenuOpen, OpenLanguageMenu},
    {kHitOptions, "gear", L"OPÇÕES DO JOGO", nullptr, OptionsOpen, OpenOptions},
};
const int kStripButtonCount = static_cast<int>(std::size(kStripButtons));

// The result points into the static table, so it stays valid for the whole process.
const StripButton* StripButtonOf(int32_t id) {
  for (const StripButton& button : kStripButtons)
    if (button.id == id) return &button;
  return nullptr;
}
