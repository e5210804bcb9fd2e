// Pop-up windows: framed rectangles over the screen, each with a shadow of its own cells, so
// that closing one restores what lay beneath from the windows below and the screen's shadow.
//
// Invariants:
// (1) Records 1 to the current index are open pop-ups, stacked in index order; records
//     above it are zero.
// (2) An open pop-up lies inside rows 0 to 23 and columns 0 to 79 and has a shadow of
//     (last row + 1) x (last column + 1) cells.
#include <algorithm>
#include <cstring>

#include "core/station.h"
#include "records/pool.h"
#include "screen/video.h"
#include "screen/video_driver.h"

namespace {

constexpr int16_t kLastPopup = kWindowSlots - 1;
constexpr int16_t kScreenLastRow = 23;
constexpr int16_t kScreenLastColumn = 79;
constexpr int16_t kShadowAllocationSite = 0;
constexpr int kFlagMask = 63;
constexpr int kBoxCharacters = 6;

// The cells that lie beneath window `closed` on a screen row, columns `first` to `last`:
// the whole screen's shadow, over it the pop-ups below `closed` from the lowest up, so that
// the topmost one covering a cell gives it.
void cells_beneath(int16_t closed, int row, int first, int last, uint16_t* cells) {
  const ScreenState& s = screen_state();
  // The whole screen's shadow, once given, covers every cell a pop-up can lie on.
  const Window& whole = s.windows[0];
  const bool covered = whole.shadow && row >= whole.top && row <= whole.top + whole.last_row &&
                       first >= whole.left && last <= whole.left + whole.last_col;
  if (!covered) std::fill(cells, cells + (last - first + 1), uint16_t{0});
  for (int16_t i = 0; i < closed; ++i) {
    const Window& w = s.windows[i];
    if (!w.shadow || row < w.top || row > w.top + w.last_row) continue;
    const int from = std::max(first, int{w.left});
    const int to = std::min(last, w.left + w.last_col);
    if (from > to) continue;
    const uint16_t* line = w.shadow + (row - w.top) * (w.last_col + 1);
    std::copy(line + (from - w.left), line + (to - w.left) + 1, cells + (from - first));
  }
}

void draw_frame_row(int16_t row, uint8_t first, uint8_t middle, uint8_t last, int16_t width) {
  uint8_t cells[kScreenLastColumn + 1];
  cells[0] = first;
  std::memset(cells + 1, middle, static_cast<size_t>(std::max<int16_t>(width - 1, 0)));
  if (width > 0) cells[width] = last;
  screen_goto(row, 0);
  screen_write(cells, width + 1);
  screen_flush();
}

// The frame writes every cell of a kept shadow when its box characters are all printable; a
// control byte among them writes no cell (and may move the cursor), and only then must a new
// shadow be cleared before the frame is drawn.
bool frame_covers_shadow() {
  if (screen_state().shadow_level <= 0) return false;
  for (int k = 0; k < kBoxCharacters; ++k)
    if (box_char(k) < ' ') return false;
  return true;
}

}  // namespace

void free_popups() {
  ScreenState& s = screen_state();
  for (int16_t i = 1; i <= kLastPopup; ++i)
    if (s.windows[i].shadow) pool_free(s.windows[i].shadow);
  reset_window_table();
}

void reset_window_table() {
  ScreenState& s = screen_state();
  for (int16_t i = 1; i <= kLastPopup; ++i) s.windows[i] = Window{};
  s.window = 0;
}

void init_window_stack() {
  ScreenState& s = screen_state();
  for (Window& w : s.windows) w = Window{};
  s.windows[0] = Window{0, 0, 0, 0, kScreenLastRow, kScreenLastColumn,
                        static_cast<int16_t>(24 * 80 * sizeof(uint16_t)), static_shadow()};
  std::memset(static_shadow(), 0, 24 * 80 * sizeof(uint16_t));
  s.window = 0;
  s.started = true;
}

void release_window_buffers() {
  if (!screen_state().started) return;
  free_popups();
  screen_state().started = false;
}

int16_t window_open(int16_t top, int16_t left, int16_t height, int16_t width, int16_t flags) {
  ScreenState& s = screen_state();
  if (s.window >= kLastPopup) return -1;
  // Impossible positions are moved onto the screen; sizes are clipped to its edges.
  top = std::clamp<int16_t>(top, 0, kScreenLastRow);
  left = std::clamp<int16_t>(left, 0, kScreenLastColumn);
  height = std::clamp<int16_t>(height, 0, static_cast<int16_t>(kScreenLastRow - top));
  width = std::clamp<int16_t>(width, 0, static_cast<int16_t>(kScreenLastColumn - left));
  const uint16_t size = static_cast<uint16_t>((height + 1) * (width + 1) * sizeof(uint16_t));
  auto* shadow = static_cast<uint16_t*>(pool_alloc_or_die(size, kShadowAllocationSite));
  if (!frame_covers_shadow()) std::memset(shadow, 0, size);
  ++s.window;
  s.windows[s.window] = Window{0, 0, top, left, height, width, static_cast<int16_t>(size), shadow};

  screen_use_attr(flags);
  draw_frame_row(0, box_char(2), box_char(1), box_char(3), width);
  for (int16_t row = 1; row < height; ++row) draw_frame_row(row, box_char(0), ' ', box_char(0), width);
  if (height > 0) draw_frame_row(height, box_char(5), box_char(1), box_char(4), width);
  return 0;
}

int16_t window_close() {
  ScreenState& s = screen_state();
  if (s.window == 0) return -1;
  const int16_t closed = s.window;
  const Window w = s.windows[closed];
  --s.shadow_level;
  s.window = 0;
  screen_set_attr(ATTR_NORMAL);
  for (int row = w.top; row <= w.top + w.last_row; ++row) {
    screen_goto(static_cast<int16_t>(row), w.left);
    uint16_t beneath[kScreenLastColumn + 1];
    cells_beneath(closed, row, w.left, w.left + w.last_col, beneath);
    screen_write_cells(beneath, w.last_col + 1);
    screen_flush();
  }
  if (w.shadow) pool_free(w.shadow);
  s.windows[closed] = Window{};
  ++s.shadow_level;
  s.window = static_cast<int16_t>(closed - 1);
  return 0;
}

int16_t window_repaint(int16_t row1, int16_t col1, int16_t row2, int16_t col2, int16_t flags) {
  ScreenState& s = screen_state();
  const Window& w = s.windows[s.window];
  if (!w.shadow) return -1;
  row1 = std::clamp<int16_t>(row1, 0, w.last_row);
  row2 = std::clamp<int16_t>(row2, 0, w.last_row);
  col1 = std::clamp<int16_t>(col1, 0, w.last_col);
  col2 = std::clamp<int16_t>(col2, 0, w.last_col);
  for (int16_t row = row1; row <= row2; ++row) {
    screen_goto(row, col1);
    screen_use_attr(flags);
    uint16_t cells[kScreenLastColumn + 1];
    for (int16_t col = col1; col <= col2; ++col)
      cells[col - col1] = static_cast<uint16_t>((w.shadow[row * (w.last_col + 1) + col] & 0xFF00) | (flags & kFlagMask));
    screen_write_cells(cells, col2 - col1 + 1);
    screen_flush();
  }
  return 0;
}

void screen_repaint_from_shadows() {
  ScreenState& s = screen_state();
  if (!s.windows[0].shadow) return;
  const int16_t current = s.window;
  const Window whole = s.windows[0];
  const int16_t cursor_row = s.windows[current].cursor_row;
  const int16_t cursor_col = s.windows[current].cursor_col;
  const int16_t flags = s.attr_flags;
  --s.shadow_level;
  s.window = 0;
  screen_goto(0, 0);
  screen_set_attr(ATTR_FRAME);
  send_station_sequence(ST_CLEAR);
  for (int16_t row = 0; row <= kScreenLastRow; ++row) {
    // The bottom-right cell is left alone, so that a terminal does not scroll.
    const int last = row == kScreenLastRow ? kScreenLastColumn - 1 : kScreenLastColumn;
    uint16_t cells[kScreenLastColumn + 1];
    cells_beneath(static_cast<int16_t>(current + 1), row, 0, last, cells);
    screen_goto(row, 0);
    screen_write_cells(cells, last + 1);
  }
  s.windows[0].cursor_row = whole.cursor_row;
  s.windows[0].cursor_col = whole.cursor_col;
  s.window = current;
  screen_goto(cursor_row, cursor_col);
  screen_set_attr(flags);
  ++s.shadow_level;
  screen_flush();
}
