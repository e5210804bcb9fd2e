// Printing a band: its items placed into the line buffer, line by line (kind 'N') or one
// repetition across the line at a time (kind 'R'), each line written through emit_line.
#include <cstring>

#include "records/byte_order.h"
#include "core/show_message.h"
#include "report/report.h"
#include "report/report_state.h"
#include "core/numbers.h"
#include "screen/screen_format.h"

namespace {

constexpr int16_t kContextField = 70;
constexpr int16_t kFieldMissing = 35;

struct Placement {
  int offset;        // column offset of the repetition
  char code;         // print code
};

// The print mode of a field: its negative form byte, or the plain print form.
int16_t print_mode_of(const ScreenItem& item) {
  const auto mode = static_cast<int8_t>(item.at(PL_PRINT_MODE));
  return mode < 0 ? mode : -1;
}

// Copies at most `length` characters of `text` to the line from index `at`, cut at the line
// end; the characters after the copy stay.
void copy_to_line(int at, const char* text, int length) {
  ReportState& state = report_state();
  const int room = state.line_width - at;
  if (length > room) length = room;
  if (length > 0) std::memcpy(state.line_buffer + at, text, static_cast<size_t>(length));
}

// Fills `count` characters of the line from index `at` with `fill`, cut at the line end.
void fill_on_line(int at, char fill, int count) {
  ReportState& state = report_state();
  const int room = state.line_width - at;
  if (count > room) count = room;
  if (count > 0) std::memset(state.line_buffer + at, fill, static_cast<size_t>(count));
}

void place_field(const ScreenItem& item, int at, char code) {
  const int width = item.at(kFieldWidth);
  if (code == 'X') {
    fill_on_line(at, 'X', width);
    return;
  }
  // A record's field of another type than the item says is read within the buffer: a
  // number's bytes end in a zero before any text would run past them.
  FieldBuffer buffer;
  buffer.real = 0;
  buffer.text[sizeof(double)] = '\0';
  const void* value = nullptr;
  if (field_item_value(&item, &buffer, &value) != 0) {
    show_message(kContextField, kFieldMissing, "");
    return;
  }
  const char type = static_cast<char>(item.at(kFieldType));
  if (type == 'T') {
    // A text is its characters up to the print width and blanks after them, as "%-*s" in
    // the width writes it, without the formatting engine.
    const char* text = static_cast<const char*>(value);
    const int length = text == nullptr ? 0 : static_cast<int>(strnlen(text, static_cast<size_t>(width)));
    copy_to_line(at, text, length);
    if (length < width) fill_on_line(at + length, ' ', width - length);
    return;
  }
  char text[kNumberTextLength];
  const bool variable = item.at(kFieldSource) == 'V';
  const uint8_t decimals = class_decimals(item.at(kFieldDecimals), item.at(PL_DECIMAL_CLASS));
  format_field_value(FieldValue{type, value, variable}, text, static_cast<int16_t>(width), decimals,
                     static_cast<char>(item.at(kFieldRounding)), static_cast<char>(item.at(kFieldStyle)),
                     print_mode_of(item));
  const int length = static_cast<int>(strnlen(text, sizeof text));
  copy_to_line(at, text, length < width ? length : width);
}

// Places one item at its column shifted by the repetition's offset; an item that starts
// beyond the line prints nothing.
void place_item(const ScreenItem& item, void* context) {
  const auto& placement = *static_cast<const Placement*>(context);
  if (placement.code == 'Y' || item.col < 1) return;
  const int start = placement.offset + item.col;      // column from 1
  if (start > report_state().line_width) return;
  const int at = start - 1;
  switch (item.type) {
    case PL_ITEM_TEXT: {
      const char* text = reinterpret_cast<const char*>(&item.at(PL_TEXT));
      const int length = static_cast<int>(strnlen(text, PL_TEXT_ROOM));
      copy_to_line(at, text, length < kMaxTextPrinted ? length : kMaxTextPrinted);
      return;
    }
    case PL_ITEM_RULE:
      fill_on_line(at, static_cast<char>(item.at(PL_RULE_FILL)), placement.offset + item.at(PL_RULE_LAST) - at);
      return;
    case PL_ITEM_FIELD:
      place_field(item, at, placement.code);
      return;
    default:
      return;
  }
}

void fill_line() {
  ReportState& state = report_state();
  std::memset(state.line_buffer, ' ', state.line_width);
}

// Kind 'N': the band's lines 1..n in one pass over its items, which come by line.
struct LinePass {
  Placement placement;
  int line = 1;
  int lines = 0;
};

void place_by_line(const ScreenItem& item, void* context) {
  auto& pass = *static_cast<LinePass*>(context);
  ReportState& state = report_state();
  while (item.row > pass.line && pass.line <= pass.lines) {
    emit_line(state.line_buffer, state.line_width);
    ++pass.line;
  }
  if (item.row == pass.line && pass.line <= pass.lines) place_item(item, &pass.placement);
}

}  // namespace

int16_t print_band(int16_t band, int16_t line, char code) {
  ReportState& state = report_state();
  if (code == 'A') {
    fill_line();
    emit_line(state.line_buffer, state.line_width);
    return 0;
  }
  state.check_keys = band >= 0;
  if (band < 0) band = static_cast<int16_t>(-band);
  if (band >= kBands) return 0;
  const BandHeader header = fetch_band(static_cast<uint8_t>(band));
  if (!header.found) return 0;
  if (header.kind == kBandNormal) {
    if (!header.has_items) return 0;
    fill_line();
    LinePass pass{{0, code}, 1, header.lines};
    for_each_band_item(static_cast<uint8_t>(band), 0, place_by_line, &pass);
    for (; pass.line <= pass.lines; ++pass.line) emit_line(state.line_buffer, state.line_width);
    return 0;
  }
  if (state.repeat_count == 0) fill_line();
  if (state.repeat_count >= header.repetitions) state.repeat_count = 0;
  Placement placement{header.offsets[state.repeat_count], code};
  if (line >= 1 && line <= 255)
    for_each_band_item(static_cast<uint8_t>(band), static_cast<uint8_t>(line), place_item, &placement);
  if (++state.repeat_count >= header.repetitions) {
    emit_line(state.line_buffer, state.line_width);
    state.repeat_count = 0;
  }
  return 0;
}
