// The line editor: the kind bar, the page of lines, the choice of a row, and the Add,
// Change, Delete and View of a line over the program's steps.
#include "payroll/line_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/show_message.h"
#include "payroll/action_bar.h"
#include "payroll/maintenance_frame.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "screen/video.h"
#include "shell/header_menu.h"

namespace {

constexpr int16_t kCommandRow = 22;
constexpr int16_t kFirstLineStep = 1;
constexpr int16_t kViewLines = 0;   // the line routine's action in view mode

// The kind being worked on: its chain and page, and the line being changed (0 in Add).
struct Session {
  const LineKind* kind = nullptr;
  bool view = false;
  LineChain chain;
  LinePage page;
  int32_t changed = 0;
};
Session* running = nullptr;

// Only looking, the editor holds no lock of the owner: another station may change its
// chain or delete it meanwhile. Its ends are read afresh: 0; 6 while that station holds it
// (the ends known are kept); 33 (shown) when it is gone.
int16_t refresh_owner(Session& s) {
  LineChain& c = s.chain;
  int32_t owner = c.owner;
  if (record_is_live(owner, c.owner_file) == 0) return show_message(0, MSG_NOT_ON_FILE, "");
  const int16_t result = record_op(PART_DATA, &owner, c.owner_file, 'g');
  if (result != 0) return result;
  field_get(PART_DATA, c.fields.first, &c.first, c.owner_file);
  field_get(PART_DATA, c.fields.last, &c.last, c.owner_file);
  return 0;
}

// The page from the page start, shown. A chain only looked at that changed under the walk
// is read again from the owner's fresh ends; when it still does not hold together, the
// station that holds the owner is changing it (message 6), or it is damaged (225).
void show_page(Session& s) {
  for (int attempt = 0;; ++attempt) {
    const int16_t owner = s.view ? refresh_owner(s) : 0;
    if (owner == MSG_NOT_ON_FILE) {
      std::fill(s.page.rows, s.page.rows + kMaxPageRows, 0);
      s.page.start = 0;
      break;
    }
    if (fill_page(s.chain, s.page) != LINE_CHANGED_ELSEWHERE) break;
    if (owner == MSG_HELD_ELSEWHERE) {
      show_message(0, owner, "");
      break;
    }
    if (attempt == 1) {
      show_message(0, MSG_CHAIN_DAMAGED, data_file_name(s.chain.file));
      break;
    }
  }
  for (int16_t row = 1; row <= s.page.size; ++row) {
    const int32_t line = s.page.rows[row - 1];
    if (line != 0 && read_chain_line(s.chain, line) == 0) s.kind->show_row(row);
    else clear_fields(s.kind->row_screen, row);
  }
}

void clear_rows(const Session& s) {
  for (int16_t row = 1; row <= s.page.size; ++row) clear_fields(s.kind->row_screen, row);
}

// The row number of a shown line; R shows the next page and asks again. Gives 45 when the
// operator backs out, else 0 with *row (1..size).
int16_t choose_row(Session& s, int* row) {
  const LineKind& kind = *s.kind;
  for (;;) {
    kind.number_text[0] = '\0';
    int16_t state = 0;
    if (enter_screen(kind.number_screen, 0, &state) == STEP_BACK) {
      clear_fields(kind.number_screen, 0);
      return STEP_BACK;
    }
    const char* text = kind.number_text;
    while (*text == ' ') ++text;
    if (*text == 'R') {
      kind.clear_line();
      show_page(s);
      continue;
    }
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    while (end != nullptr && *end == ' ') ++end;
    if (end != text && *end == '\0' && number >= 1 && number <= s.page.size &&
        s.page.rows[number - 1] != 0) {
      *row = static_cast<int>(number);
      return 0;
    }
    show_message(0, MSG_INVALID_ENTRY, "");
  }
}

// The insertion point of the line the variables hold; a duplicate is shown.
int16_t place_entry(Session& s) {
  uint8_t key[kMaxLineKeyLength];
  s.kind->entry_key(key);
  const int16_t result = find_insertion_point(s.chain, s.kind->order, key, s.changed);
  if (result == LINE_DUPLICATE) return show_message(0, s.kind->duplicate_message, "");
  return result;
}

// The write after the confirmation: a new line linked at its place, or the line changed in
// place or moved. Gives 0 or the failure (shown), with nothing changed.
int16_t write_line(Session& s) {
  int16_t result = place_entry(s);
  if (result != 0) return result;
  const LineKind& kind = *s.kind;
  if (s.changed != 0) {
    s.chain.line = s.changed;
    return change_line(s.chain, kind.store_line);
  }
  clear_record_part(PART_DATA, kind.file);
  kind.store_line();
  field_put(PART_DATA, kind.fields.owner_kind, &s.chain.owner_kind, kind.file);
  field_put(PART_DATA, LN_OWNER, &s.chain.owner, kind.file);
  return link_line(s.chain);
}

// The steps of a line, the confirmation and the write; the page then shows the line.
// Gives 45 when the operator backs out of the first step, else 0.
int16_t edit_line(Session& s) {
  const LineKind& kind = *s.kind;
  StepWalk walk = step_walk(kind.steps, kFirstLineStep, kind.step_count);
  for (;;) {
    if (walk_steps(walk) == STEP_BACK) return STEP_BACK;
    if (confirmed() && write_line(s) == 0) break;
    walk.step = kFirstLineStep;
    walk.state = 0;
  }
  place_page_after_insertion(s.chain, kind.order, s.page);
  show_page(s);
  kind.clear_line();
  return 0;
}

void delete_line(Session& s, int row) {
  if (!confirmed()) return;
  s.chain.line = s.page.rows[row - 1];
  if (read_chain_line(s.chain, s.chain.line) != 0) return;
  int32_t previous = 0;
  field_get(PART_DATA, s.chain.previous_field, &previous, s.kind->file);
  if (unlink_line(s.chain) != 0) return;
  s.kind->clear_line();
  place_page_after_removal(s.chain, s.page, row, previous);
  show_page(s);
}

// The line routine of a kind for one action, until the operator backs out.
void line_routine(Session& s, int16_t action) {
  const LineKind& kind = *s.kind;
  for (;;) {
    s.changed = 0;
    if (action == ACTION_ADD) {
      kind.new_line();
    } else {
      int row = 0;
      if (choose_row(s, &row) == STEP_BACK) return;
      const int32_t line = s.page.rows[row - 1];
      const int16_t read = read_chain_line(s.chain, line);
      // A line changed at another station meanwhile: the page as it is now.
      if (read == LINE_CHANGED_ELSEWHERE) show_page(s);
      if (read != 0) continue;
      kind.show_line();
      if (action == kViewLines) continue;
      if (action == ACTION_DELETE) {
        delete_line(s, row);
        continue;
      }
      s.changed = line;
    }
    if (edit_line(s) == STEP_BACK) {
      kind.clear_line();
      if (action == ACTION_ADD) return;
    }
  }
}

void quit_editor(const LineEditor& editor) {
  for (int16_t k = 0; k < editor.kind_count; ++k) draw_header(editor.kinds[k].area);
  screen_set_attr(ATTR_NORMAL);
  screen_clear_line(kCommandRow);
}

}  // namespace

void run_line_editor(const LineEditor& editor, int32_t owner, bool view) {
  const char* names[kMaxActions] = {};
  for (int16_t k = 0; k < editor.kind_count && k < kMaxActions; ++k) names[k] = editor.kinds[k].name;
  ActionBar kind_bar = choice_bar(names, editor.kind_count, 1);
  const char* const actions[] = {"Add", "Change", "Delete"};
  ActionBar line_bar = choice_bar(actions, 3, 1);
  line_bar.delete_item = ACTION_DELETE;
  const LineKind* shown = nullptr;
  for (;;) {
    const int16_t choice = read_action_bar(kind_bar);
    if (choice == 0) {
      quit_editor(editor);
      return;
    }
    const LineKind& kind = editor.kinds[choice - 1];
    if (&kind != shown) {
      if (shown != nullptr) draw_header(shown->area);
      draw_header(kind.area);
      paint_screen(kind.area);
      shown = &kind;
    }
    Session session;
    session.kind = &kind;
    session.view = view;
    session.chain = line_chain(kind.file, kind.fields, editor.owner_file, owner, editor.owner_kind);
    session.chain.looking = view;
    // The owner is locked: what a station stopped in a change of the chain left is settled
    // before the page shows it.
    if (!view) settle_chain(session.chain);
    session.page.size = std::min<int16_t>(editor.page_size, kMaxPageRows);
    running = &session;
    show_page(session);
    if (view) {
      line_routine(session, kViewLines);
    } else {
      for (int16_t action; (action = read_action_bar(line_bar)) != 0;) line_routine(session, action);
      clear_rows(session);
    }
    running = nullptr;
  }
}

int16_t check_line_key() {
  return running != nullptr ? place_entry(*running) : 0;
}
