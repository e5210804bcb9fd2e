// Golden screens: the picture of a screen and its comparison with the files.
#include "tests/e2e/golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace e2e {

namespace {

// The text is both the key by which attributes are counted and the line printed in the legend, so
// cells with equal text share one letter.
std::string describe(const Cell& c) {
  std::string d = "fg=" + std::to_string(c.fg) + " bg=" + std::to_string(c.bg);
  if (c.bold) d += " bold";
  if (c.reverse) d += " reverse";
  if (c.underline) d += " underline";
  return d;
}

// The letter of the attribute in place i of the legend.
char letter(size_t i) { return i < 26 ? static_cast<char>('A' + i) : static_cast<char>('a' + (i - 26) % 26); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Binary mode keeps the line ends as stored, since the comparison is byte for byte. A file that
// can't be opened gives "" with `*found` false, which tells it from an empty one.
std::string read_file(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  *found = static_cast<bool>(in);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::string golden_dir() {
  // Without QPAY_SOURCE the path is relative, so the tests must then run from the root of the
  // source tree.
  const char* source = std::getenv("QPAY_SOURCE");
  return std::string(source != nullptr ? source : ".") + "/tests/golden/";
}

std::string screen_picture(const Terminal& t, const std::string& title) {
  std::string out = title + ", " + std::to_string(t.cols()) + "x" + std::to_string(t.rows()) +
                    ", cursor (" + std::to_string(t.cursor_row()) + "," +
                    std::to_string(t.cursor_col()) + ")\n";
  char label[16];
  for (int r = 0; r < t.rows(); ++r) {
    std::snprintf(label, sizeof label, "%2d|", r);
    // The closing bar makes blanks at the end of a row visible in a diff.
    out += label + t.row(r) + "|\n";
  }
  // '.' the attribute most cells have (the screen's ground), the others letters in the
  // order they first appear, row by row.
  std::vector<std::vector<std::string>> cells(t.rows());
  std::map<std::string, int> count;
  for (int r = 0; r < t.rows(); ++r) {
    for (int c = 0; c < t.cols(); ++c) {
      cells[r].push_back(describe(t.cell(r, c)));
      ++count[cells[r].back()];
    }
  }
  std::string ground;
  // Only a strictly greater count replaces the ground, so a tie goes to the text that sorts first
  // and the picture stays the same between runs: at 1000 cells each, "fg=15 bg=4" wins over "fg=7
  // bg=0".
  for (const auto& [d, n] : count)
    if (ground.empty() || n > count[ground]) ground = d;
  std::vector<std::string> legend;
  out += "attributes\n";
  // A second pass, because the ground is known only once every cell is counted.
  for (int r = 0; r < t.rows(); ++r) {
    std::snprintf(label, sizeof label, "%2d|", r);
    out += label;
    for (const std::string& d : cells[r]) {
      if (d == ground) {
        out += '.';
        continue;
      }
      size_t i = 0;
      while (i < legend.size() && legend[i] != d) ++i;
      // A new attribute lands at index i, so `letter(i)` holds for old and new alike.
      if (i == legend.size()) legend.push_back(d);
      out += letter(i);
    }
    out += "|\n";
  }
  out += ". " + ground + "\n";
  for (size_t i = 0; i < legend.size(); ++i) out += std::string(1, letter(i)) + " " + legend[i] + "\n";
  return out;
}

std::string check_golden(const std::string& name, const std::string& picture) {
  const std::string path = golden_dir() + name + ".txt";
  const char* mode = std::getenv("QPAY_GOLDEN");
  if (mode != nullptr && std::string(mode) == "update") {
    // The stream creates no folders; if tests/golden/ is absent, this ends in "cannot write".
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << picture;
    return out ? "" : "cannot write " + path;
  }
  bool found = false;
  const std::string expected = read_file(path, &found);
  const std::string refresh = "after an intended change, `make golden` writes the golden files anew\n";
  if (!found) return path + " is missing; " + refresh + "shown:\n" + picture;
  if (expected == picture) return "";
  const std::vector<std::string> want = lines_of(expected), have = lines_of(picture);
  std::string report = path + " differs from the screen shown (- golden, + shown):\n";
  // Lines are paired by position, up to the longer side; a null pointer means that side has ended.
  // With 3 golden lines and 4 shown, i = 3 gives only a "+" line.
  for (size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
    const std::string* w = i < want.size() ? &want[i] : nullptr;
    const std::string* h = i < have.size() ? &have[i] : nullptr;
    if (w != nullptr && h != nullptr && *w == *h) continue;
    if (w != nullptr) report += "- " + *w + "\n";
    if (h != nullptr) report += "+ " + *h + "\n";
  }
  return report + refresh;
}

}  // namespace e2e
