// Action bars and the sure switch.
#include "payroll/action_bar.h"

#include "core/app_state.h"
#include "core/show_message.h"
#include "screen/keys.h"
#include "screen/message_window.h"
#include "shell/company.h"
#include "shell/header_menu.h"

namespace {

// Until reset_sure_mode runs this is false, and confirmed() then lets every write through without
// asking.
bool sure = false;

}  // namespace

ActionBar maintenance_bar(int16_t quit_mode) {
  const char* const actions[] = {"Add", "Change", "Delete", "View", "Turn Sure Off"};
  ActionBar bar = choice_bar(actions, 5, quit_mode);
  bar.sure_item = 5;
  bar.sure_on = "Turn Sure Off";
  bar.sure_off = "Turn Sure On";
  // ACTION_DELETE is 3, the place of "Delete" in the list above; reordering the list means
  // changing the enum too.
  bar.delete_item = ACTION_DELETE;
  return bar;
}

ActionBar choice_bar(const char* const* actions, int16_t count, int16_t quit_mode) {
  ActionBar bar{};
  bar.items[0] = "";
  if (count > kMaxActions) count = kMaxActions;
  // Only the pointers are copied, so the texts must outlive the bar, though the caller's array
  // need not. Actions past the ninth are dropped.
  for (int16_t i = 0; i < count; ++i) bar.items[i + 1] = actions[i];
  bar.count = count;
  bar.quit_mode = quit_mode;
  return bar;
}

bool sure_mode() { return sure; }

int16_t toggle_sure() {
  sure = !sure;
  return 0;
}

void reset_sure_mode() {
  sure = false;
  toggle_sure();
}

// With sure mode off the operator is not asked; with it on, only an answer of 1 passes.
bool confirmed() { return !sure || confirm() == 1; }

bool delete_authorized(int16_t refusal) {
  const int16_t result =
      check_authorization(app.application_code, app.company_number, AUTH_DELETE);
  if (result == 0) return true;
  // The operator who backs out of the prompt needs no word of it.
  if (result != BACK_UP) show_message(0, refusal != 0 ? refusal : result, "");
  return false;
}

int16_t read_action_bar(ActionBar& bar) {
  for (;;) {
    // Set on each pass, since a toggle below changes which text is due.
    if (bar.sure_item > 0) bar.items[bar.sure_item] = sure ? bar.sure_on : bar.sure_off;
    const int16_t choice = select_menu(bar.items, bar.count, bar.quit_mode);
    if (choice == 0) return 0;
    if (choice < 1 || choice > bar.count) continue;
    if (choice == bar.sure_item) {
      toggle_sure();
      continue;
    }
    // A bar without a Delete has 0 here, which no choice reaching this line equals.
    if (choice == bar.delete_item && !delete_authorized(bar.delete_refusal)) continue;
    return choice;
  }
}
