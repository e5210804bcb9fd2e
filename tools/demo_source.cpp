// Demo record parser.
#include "tools/demo_source.h"

namespace {

// Reads demo source lines in one pass into records with their line records below them. The current
// file, its column list and the record being filled carry over from line to line, so a file
// statement must come first and columns before the rows that use them. Each value goes through
// add_value, which looks up the field and encodes the value. Problems go to the diagnostics and
// reading goes on, so one run can report several.
bool add_value(const FieldSetting& s, int file, const Dictionary& dict, std::vector<EncodedValue>& values,
               Diagnostics& diag) {
  const FieldDef* def = dict.field(file, 2, s.field);
  if (!def) {
    diag.error(s.at, "file " + std::to_string(file) + " has no field " + std::to_string(s.field));
    return false;
  }
  EncodedValue v;
  if (!encode_value(s, *def, v, diag)) return false;
  values.push_back(v);
  return true;
}

const ChainDef* chain_of(const Dictionary& dict, int line_file, int owner_file) {
  for (const ChainDef& c : dict.chains)
    if (c.line_file == line_file && c.owner_file == owner_file) return &c;
  return nullptr;
}

}  // namespace

bool parse_demo(const std::vector<SourceLine>& lines, const Dictionary& dict,
                std::vector<DemoRecord>& out, Diagnostics& diag) {
  // Errors already present from earlier work do not make this call fail; only new ones do.
  size_t before = diag.errors.size();
  int file = 0;
  std::vector<int> columns;
  DemoRecord* target = nullptr;   // the record or line that FIELD VALUE lines fill
  for (const SourceLine& at : lines) {
    const std::string& w = word(at, 0);
    long n = 0;
    if (at.verbatim) {
      diag.error(at, "a text line does not belong in demo records");
    } else if (w == "file") {
      // Forgets the last record, so that field values after a file statement cannot land in a
      // record of the file before.
      target = nullptr;
      columns.clear();
      if (!token_int(at, 1, 1, 99, n, "file number", diag)) continue;
      const FileDef* f = dict.file(static_cast<int>(n));
      if (!f || f->kind != 'M') {
        diag.error(at, "file " + std::to_string(n) + " is not a data file of the dictionary");
        file = 0;
        continue;
      }
      file = static_cast<int>(n);
    } else if (!file) {
      diag.error(at, "records need a file statement before them");
    } else if (w == "columns") {
      columns.clear();
      for (size_t i = 1; i < at.tokens.size(); ++i) {
        if (!token_int(at, i, 1, 65534, n, "column field", diag)) break;
        if (!dict.field(file, 2, static_cast<int>(n)))
          diag.error(at, "file " + std::to_string(file) + " has no field " + std::to_string(n));
        // An unknown field still takes its place in the list, so the values of later rows stay
        // lined up with their columns.
        columns.push_back(static_cast<int>(n));
      }
    } else if (w == "record" || w == "row") {
      out.push_back(DemoRecord{file, {}, {}, at.line});
      // Points into a vector that may move when it grows, so it is set anew after each record or
      // line is added.
      target = &out.back();
      if (w == "record") continue;
      if (at.tokens.size() - 1 != columns.size()) {
        diag.error(at, "the row has " + std::to_string(at.tokens.size() - 1) + " values for " +
                           std::to_string(columns.size()) + " columns");
        continue;
      }
      for (size_t i = 0; i < columns.size(); ++i)
        add_value(FieldSetting{columns[i], at, i + 1, i + 2}, file, dict, target->values, diag);
    } else if (w == "line") {
      // The line hangs under the last record read, not under the current target, so a second line
      // becomes a sibling of the first.
      if (out.empty() || out.back().file != file) {
        diag.error(at, "a line needs its owner record before it");
        continue;
      }
      if (!token_int(at, 1, 1, 99, n, "line file number", diag)) continue;
      if (!chain_of(dict, static_cast<int>(n), file)) {
        diag.error(at, "the dictionary has no chain of file " + std::to_string(n) + " under file " +
                           std::to_string(file));
        continue;
      }
      out.back().lines.push_back(DemoRecord{static_cast<int>(n), {}, {}, at.line});
      target = &out.back().lines.back();
    } else if (target) {
      if (!token_int(at, 0, 1, 65534, n, "field number", diag)) continue;
      // Uses the target's file: below a line statement the field numbers belong to the line file,
      // not to the owner's.
      add_value(FieldSetting{static_cast<int>(n), at, 1, at.tokens.size()}, target->file, dict,
                target->values, diag);
    } else {
      diag.error(at, "field values need a record, row or line before them");
    }
  }
  return diag.errors.size() == before;
}
