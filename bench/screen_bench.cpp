// Cost of the typical key-and-redraw steps on the emulated PC display, beside a full repaint
// of the 80x25 screen in the same run: bytes written to the host terminal and time per step,
// from the key's delivery to the next key read (the refreshes included). The steps: typing
// one character into a 20-character field in change mode and in insert mode, and opening and
// closing the message window of a one-line message (6 rows of 62 columns). The full repaint
// is the program drawing the whole screen again for a host terminal that forgot it; the
// host's share of it (the refresher sending every cell) is shown beside it. The window's
// yardstick is painting its cells once: a step that writes the same cells row by row through
// the screen layer and reads a key at the same place (the window's cells, then the cells
// beneath it again). The host terminal is /dev/null (or the file $BENCH_HOST, to look at the
// bytes), so only the program's own work is timed. Times are means of the middle half, so
// that a step the machine interrupted does not count.
//
//   bench_screen [repetitions]        the report (default 2000); exit 1 when a goal is missed
//
// Goals: one typed character under 64 bytes and under 0.1 ms; opening and closing a window
// each no more bytes and no more time than painting the cells it covers once.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/station.h"
#include "platform/console.h"
#include "platform/display.h"
#include "screen/field_edit.h"
#include "screen/keys.h"
#include "screen/message_window.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/shell_seams.h"
#include "shell/startup.h"
#include "shell/system_tables.h"
#include "tests/support/sample_screen.h"
#include "tests/support/video_stations.h"

namespace {

using Clock = std::chrono::steady_clock;

// Called at the next key read, while a window is open.
std::function<void()> capture_open;

struct Cost {
  double nanos = 0;
  double bytes = 0;
};

// The keys the steps read, and what each step cost: a step runs from a key's delivery (or a
// begin_step) to the next key read, the refresh before that read included.
struct Script {
  std::string keys;
  size_t next = 0;
  bool timing = false;
  Clock::time_point started;
  uint64_t bytes_before = 0;
  std::vector<Cost> steps;
};
Script script;

void begin_step() {
  script.timing = true;
  script.bytes_before = platform::display_bytes_written();
  script.started = Clock::now();
}

void end_step() {
  platform::console_flush();
  if (!script.timing) return;
  const double nanos = std::chrono::duration<double, std::nano>(Clock::now() - script.started).count();
  script.steps.push_back({nanos, static_cast<double>(platform::display_bytes_written() - script.bytes_before)});
  script.timing = false;
}

int scripted_read() {
  end_step();
  if (script.next >= script.keys.size()) {
    std::fprintf(stderr, "bench_screen: the script ran out of keys\n");
    std::exit(2);
  }
  if (capture_open) capture_open();
  begin_step();
  return static_cast<unsigned char>(script.keys[script.next++]);
}

bool scripted_available() { return script.next < script.keys.size(); }

const ConsolePort kScriptedPort = {scripted_read, scripted_available, platform::console_write,
                                   platform::console_flush};

void start_script(const std::string& keys) {
  script.keys = keys;
  script.next = 0;
  script.timing = false;
  script.steps.clear();
}

// The mean of the middle half: steps the machine interrupted fall out as they do from a
// median, and the rest are averaged, so that the clock's granularity (tens of nanoseconds
// here) does not round every step alike.
double typical_time(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t first = values.size() / 4, last = values.size() - values.size() / 4;
  double sum = 0;
  for (size_t i = first; i < last; ++i) sum += values[i];
  return sum / static_cast<double>(last - first);
}

// Every `stride`-th step from `first`: the typical time, the mean bytes.
Cost typical(size_t first, size_t stride) {
  std::vector<double> nanos;
  double bytes = 0;
  for (size_t i = first; i < script.steps.size(); i += stride) {
    nanos.push_back(script.steps[i].nanos);
    bytes += script.steps[i].bytes;
  }
  return {typical_time(nanos), bytes / nanos.size()};
}

void draw_base_screen() {
  sample_screen::draw("Screen bench");
  screen_print_at(22, 0, ATTR_PROMPT, "%s", "Name:");
  platform::console_flush();
}

// The program draws the whole screen again (cleared, 24 rows written through the screen
// layer), and the host terminal, which forgot what it showed, gets every cell.
Cost program_repaint(int repetitions) {
  std::vector<double> nanos;
  const uint64_t before = platform::display_bytes_written();
  for (int i = 0; i < repetitions; ++i) {
    platform::display_invalidate();
    const Clock::time_point start = Clock::now();
    draw_base_screen();
    nanos.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  return {typical_time(nanos), static_cast<double>(platform::display_bytes_written() - before) / repetitions};
}

// The host terminal forgets what it shows and gets every cell again.
Cost host_repaint(int repetitions) {
  std::vector<double> nanos;
  const uint64_t before = platform::display_bytes_written();
  for (int i = 0; i < repetitions; ++i) {
    platform::display_invalidate();
    const Clock::time_point start = Clock::now();
    platform::display_refresh();
    nanos.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  return {typical_time(nanos), static_cast<double>(platform::display_bytes_written() - before) / repetitions};
}

// Characters typed into a 20-character field holding "Payroll", 12 per entry from its
// start, then RTN: in change mode each overwrites one position; in insert mode (F9 first,
// two bytes and two steps of its own) each shifts the rest of the text.
Cost typing(int repetitions, bool insert) {
  const std::string f9("\0\x43", 2);  // the PC keyboard's F9: zero byte, scan code 67
  constexpr int kTyped = 12;
  const size_t first = insert ? f9.size() : 0;
  std::string keys;
  for (int i = 0; i < repetitions; ++i)
    keys += (insert ? f9 : "") + std::string(kTyped, static_cast<char>('a' + i % 26)) + "\r";
  start_script(keys);
  for (int i = 0; i < repetitions; ++i) {
    char value[21] = "Payroll";
    field_edit(22, 6, 0, 20, value);
  }
  Cost total;
  for (size_t k = first; k < first + kTyped; ++k) {
    const Cost c = typical(k, first + kTyped + 1);
    total.nanos += c.nanos / kTyped;
    total.bytes += c.bytes / kTyped;
  }
  return total;
}

// A rectangle of the screen as the program paints it: per row its characters and the
// attribute flags of each, as the screen layer's shadow holds them.
struct Rectangle {
  int top = 0, left = 0, rows = 0, columns = 0;
  std::vector<uint16_t> cells;  // character << 8 | flags
};

Rectangle capture(const Window& from, int top, int left, int rows, int columns) {
  Rectangle r{top, left, rows, columns, {}};
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      r.cells.push_back(from.shadow[(top - from.top + row) * (from.last_col + 1) + (left - from.left + column)]);
  return r;
}

// Writes the rectangle's cells once through the screen layer, each row from its first cell.
void paint(const Rectangle& r) {
  for (int row = 0; row < r.rows; ++row) {
    screen_goto(static_cast<int16_t>(r.top + row), static_cast<int16_t>(r.left));
    screen_write_cells(&r.cells[static_cast<size_t>(row * r.columns)], r.columns);
  }
  screen_flush();
}

// A one-line message's window (body, rule and footer) over the base screen: the opening
// step runs from the call to the window's key read, the closing step from the key to the
// return. Beside it the yardstick: painting the open window's cells once and reading a key
// where the window reads it, then painting the cells beneath once.
struct WindowCost {
  Cost open;
  Cost close;
  Cost paint_open;
  Cost paint_beneath;
  int cells = 0;
};
WindowCost window_steps(int repetitions) {
  char lines[3][kMessageLineLength] = {"Record DEMO.DAT not found", "", ""};
  std::memset(lines[1], box_char(1), 60);
  std::snprintf(lines[2], kMessageLineLength, "%-60.60s",
                "Message Number:  7/ 12I:   Program:QPAY01:    Version:02.00:");
  const MessageWindowLayout layout = message_window_layout(3, lines);
  const int rows = layout.rows + 3;
  constexpr int kLeft = 9;
  constexpr int kColumns = 62;
  const Rectangle beneath = capture(screen_state().windows[0], layout.top, kLeft, rows, kColumns);

  // One window to see its cells: they are taken at its key read.
  Rectangle open;
  start_script(" ");
  capture_open = [&] { open = capture(screen_state().windows[1], layout.top, kLeft, rows, kColumns); };
  message_window(3, ATTR_ERROR, lines);
  capture_open = nullptr;

  start_script(std::string(static_cast<size_t>(repetitions), ' '));
  for (int i = 0; i < repetitions; ++i) {
    platform::console_flush();
    begin_step();
    message_window(3, ATTR_ERROR, lines);
    end_step();
  }
  WindowCost cost{typical(0, 2), typical(1, 2), {}, {}, rows * kColumns};

  const auto key_row = static_cast<int16_t>(layout.top + layout.rows + 1);
  const auto key_column = static_cast<int16_t>(kLeft + 60);
  start_script(std::string(static_cast<size_t>(2 * repetitions), ' '));
  for (int i = 0; i < repetitions; ++i) {
    platform::console_flush();
    begin_step();
    char key_text[2] = {};
    paint(open);
    field_edit(key_row, key_column, ATTR_ERROR, 0, key_text);
    paint(beneath);
    end_step();
  }
  cost.paint_open = typical(0, 2);
  cost.paint_beneath = typical(1, 2);
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  install_shell_seams();
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 2000;
  setenv("OSTYPE", "5", 1);
  unsetenv("TERMNO");
  // The host terminal is /dev/null; the report goes to the original standard output.
  const int report_fd = dup(1);
  const char* host_file = std::getenv("BENCH_HOST");
  const int null_fd = open(host_file != nullptr ? host_file : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (report_fd < 0 || null_fd < 0 || dup2(null_fd, 1) < 0) return 2;
  FILE* report = fdopen(report_fd, "w");

  station_number();
  video_stations::fill_pc_station(station_record);
  select_screen_driver();
  station_loaded = true;
  set_console_port_for_tests(&kScriptedPort);
  draw_base_screen();

  host_repaint(repetitions / 10);  // warm up
  const Cost host = host_repaint(repetitions);
  const Cost full = program_repaint(repetitions);
  const Cost change = typing(repetitions, false);
  const Cost insert = typing(repetitions, true);
  const WindowCost window = window_steps(repetitions);
  const double share = window.cells / double(platform::kDisplayRows * platform::kDisplayColumns);

  std::fprintf(report, "emulated PC display, host terminal /dev/null, %d repetitions; means of the middle half of the times, ratios to the full repaint\n",
               repetitions);
  std::fprintf(report, "%-44s %10s %8s %9s %8s\n", "step", "ns", "ratio", "bytes", "ratio");
  auto row = [&](const char* name, Cost c) {
    std::fprintf(report, "%-44s %10.0f %8.4f %9.1f %8.4f\n", name, c.nanos, c.nanos / full.nanos,
                 c.bytes, c.bytes / full.bytes);
  };
  row("full repaint (program redraws 80x25)", full);
  row("  of which the host's repaint alone", host);
  row("type one character (change mode)", change);
  row("type one character (insert mode)", insert);
  row("open message window", window.open);
  row("  painting its cells once", window.paint_open);
  row("close message window", window.close);
  row("  painting the cells beneath once", window.paint_beneath);
  std::fprintf(report, "window: %d cells (%.4f of the screen); open %.2fx and close %.2fx the time of painting them once\n",
               window.cells, share, window.open.nanos / window.paint_open.nanos,
               window.close.nanos / window.paint_beneath.nanos);
  std::fprintf(report,
               "goal: a typed character < 64 bytes and < 100000 ns; opening and closing each no more "
               "bytes and no more time than painting the cells once\n");
  const bool typed_ok = change.bytes < 64 && insert.bytes < 64 && change.nanos < 1e5 && insert.nanos < 1e5;
  const bool window_ok = window.open.bytes <= window.paint_open.bytes &&
                         window.close.bytes <= window.paint_beneath.bytes &&
                         window.open.nanos <= window.paint_open.nanos &&
                         window.close.nanos <= window.paint_beneath.nanos;
  std::fprintf(report, "typed character: %s; window: %s\n", typed_ok ? "met" : "MISSED",
               window_ok ? "met" : "MISSED");
  std::fclose(report);
  return typed_ok && window_ok ? 0 : 1;
}
