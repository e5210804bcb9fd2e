// Drawing a screen-format file back as text: each screen's picture (texts, lines, fields as
// runs of '_' in their widths) and then its items one per line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "screen/screen_format.h"
#include "tools/screen_source.h"

namespace {

std::string item_line(const uint8_t* r) {
  char line[160];
  switch (r[3]) {
    case ITEM_SCREEN:
      std::snprintf(line, sizeof line, "  screen  rows %d..%d columns %d..%d", r[4], r[13], r[5],
                    r[14]);
      break;
    case ITEM_TEXT:
      std::snprintf(line, sizeof line, "  text    %02d,%02d %c \"%.25s\"", r[4], r[5],
                    r[8] == 'H' || r[8] == 'h' ? 'H' : ' ', reinterpret_cast<const char*>(r + 10));
      break;
    case ITEM_LINE:
      std::snprintf(line, sizeof line, "  line    %02d,%02d to %02d,%02d step %d \"%.20s\"", r[4],
                    r[5], r[10], r[11], static_cast<int8_t>(r[9]),
                    reinterpret_cast<const char*>(r + 12));
      break;
    case ITEM_FIELD:
      if (r[17] == 'D')
        std::snprintf(line, sizeof line,
                      "  field   %02d,%02d dict %.4s:%02d.%d.%d type %c width %d dec %d%s class %d "
                      "round %c style %c entry %c display %c justify %c%s",
                      r[4], r[5], reinterpret_cast<const char*>(r + 10), r[15], r[16],
                      get_be16(r + 8), r[19], r[18], r[20] & 0x7F, r[20] & 0x80 ? " nosign" : "",
                      r[32], r[21], r[22], r[23], r[24], r[25], r[26] == 'Y' ? " rule" : "");
      else
        std::snprintf(line, sizeof line,
                      "  field   %02d,%02d var %d type %c width %d dec %d%s class %d round %c "
                      "style %c entry %c display %c justify %c%s",
                      r[4], r[5], get_be16(r + 8), r[19], r[18], r[20] & 0x7F,
                      r[20] & 0x80 ? " nosign" : "", r[32], r[21], r[22], r[23], r[24], r[25],
                      r[26] == 'Y' ? " rule" : "");
      break;
    case ITEM_RULE:
      if (r[34] == 'S')
        std::snprintf(line, sizeof line, "  rule    %02d,%02d list %d \"%.25s\"", r[4], r[5], r[8],
                      reinterpret_cast<const char*>(r + 9));
      else if (std::strchr("12DV", r[34]))
        std::snprintf(line, sizeof line, "  rule    %02d,%02d file %.4s %02d kind %c", r[4], r[5],
                      reinterpret_cast<const char*>(r + 8), r[13], r[34]);
      else
        std::snprintf(line, sizeof line, "  rule    %02d,%02d range \"%.12s\" \"%.12s\" kind %c var %d",
                      r[4], r[5], reinterpret_cast<const char*>(r + 8),
                      reinterpret_cast<const char*>(r + 20), r[34], get_be16(r + 32));
      break;
    case ITEM_REPEAT: {
      std::string pairs;
      for (int k = 0; k < 12; ++k) {
        if (r[9 + 2 * k] == 0 && r[10 + 2 * k] == 0) break;
        pairs += " " + std::to_string(r[9 + 2 * k]) + "," + std::to_string(r[10 + 2 * k]);
      }
      std::snprintf(line, sizeof line, "  repeat  %02d,%02d count %d at%s", r[4], r[5], r[8],
                    pairs.c_str());
      break;
    }
    case ITEM_LOOKUP:
      std::snprintf(line, sizeof line, "  lookup  %02d,%02d key %d desc %d app %.4s file %02d index %02d%s",
                    r[4], r[5], get_be16(r + 8), get_be16(r + 10),
                    reinterpret_cast<const char*>(r + 12), r[17], r[18], r[19] == 'R' ? " right" : "");
      break;
    default:
      std::snprintf(line, sizeof line, "  type %d at %02d,%02d", r[3], r[4], r[5]);
  }
  return line;
}

void draw(std::vector<std::string>& canvas, const uint8_t* r) {
  auto put = [&](int row, int col, char c) {
    if (row >= 0 && row < 24 && col >= 0 && col < 80) canvas[row][col] = c;
  };
  if (r[3] == ITEM_TEXT) {
    for (int k = 0; k < 25 && r[10 + k]; ++k) put(r[4], r[5] + k, static_cast<char>(r[10 + k]));
  } else if (r[3] == ITEM_LINE) {
    if (r[10] <= r[4]) {
      for (int c = r[5]; c <= r[11]; ++c) put(r[4], c, '~');
    } else {
      for (int row = r[4]; row <= r[10]; ++row) put(row, r[5], '|');
    }
  } else if (r[3] == ITEM_FIELD) {
    for (int k = 0; k < r[18]; ++k) put(r[4], r[5] + k, k == 0 ? '@' : '_');
  }
}

}  // namespace

bool draw_screen_formats(const char* path, std::string* out, std::string* error) {
  char name[256];
  std::snprintf(name, sizeof name, "%s", path);
  int16_t handle = -1;
  if (fs_open(name, 0, &handle) != 0) {
    *error = std::string(path) + ": cannot be opened";
    return false;
  }
  uint8_t header[kScreenItemLength];
  if (fs_read(header, 0, kScreenItemLength, handle) != 0) {
    fs_close(handle);
    *error = std::string(path) + ": no header record";
    return false;
  }
  const int32_t n = get_be32(header + 12);
  char line[80];
  std::snprintf(line, sizeof line, "screen-format file: %d items\n", n);
  *out += line;
  std::vector<std::string> canvas;
  std::vector<std::string> items;
  int program = -1, screen = -1;
  auto flush = [&]() {
    if (screen < 1) return;
    std::snprintf(line, sizeof line, "program %d screen %d\n", program, screen);
    *out += line;
    for (int row = 0; row < 24; ++row) {
      std::string text = canvas[row];
      size_t end = text.find_last_not_of(' ');
      if (end == std::string::npos) continue;
      std::snprintf(line, sizeof line, "%02d:", row);
      *out += line + text.substr(0, end + 1) + "\n";
    }
    for (const std::string& i : items) *out += i + "\n";
  };
  for (int32_t rec = 1; rec <= n; ++rec) {
    uint8_t r[kScreenItemLength];
    if (fs_read(r, rec, kScreenItemLength, handle) != 0) {
      *error = std::string(path) + ": record " + std::to_string(rec) + " cannot be read";
      fs_close(handle);
      return false;
    }
    if (r[0] != program || r[2] != screen) {
      flush();
      program = r[0];
      screen = r[2];
      canvas.assign(24, std::string(80, ' '));
      items.clear();
      if (screen == 0) {
        std::snprintf(line, sizeof line, "program %d: %d records, %d program variables\n", r[0],
                      get_be16(r + 8), get_be16(r + 10));
        *out += line;
        continue;
      }
    }
    draw(canvas, r);
    items.push_back(item_line(r));
  }
  flush();
  fs_close(handle);
  return true;
}
