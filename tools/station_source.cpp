// Station and printer definitions: parser and records.
#include "tools/station_source.h"

#include <cstring>

#include "core/station.h"
#include "report/printer_record.h"

namespace {

// One byte less than the field, so that a terminating zero always fits behind the longest
// sequence.
constexpr size_t kSequenceBytes = kSequenceLength - 1;

// Copies at most room bytes and writes no terminator. It relies on the record being filled with
// zeros beforehand and on offset plus room lying inside it; longer text is cut without an error.
void put_text(std::string& r, int offset, const std::string& text, size_t room) {
  std::memcpy(&r[offset], text.data(), std::min(text.size(), room));
}

// Reads up to the first zero, or the whole field when it has none, so a field filled to its last
// byte does not run into the next one. The record must reach at least to offset plus room.
std::string get_text(const std::string& r, int offset, size_t room) {
  return std::string(r.c_str() + offset, strnlen(r.c_str() + offset, room));
}

// The index found is also the position of the attribute or key in the record, so the order of the
// name tables is part of the file layout.
int find_name(const char* const* names, int count, const std::string& name) {
  for (int i = 0; i < count; ++i)
    if (name == names[i]) return i;
  return -1;
}

// Parses the bytes from token number from onwards and applies the limits of a sequence field. out
// may already hold the rejected bytes when this returns false; the error in diag is what makes the
// source fail.
bool sequence(const SourceLine& at, size_t from, std::string& out, Diagnostics& diag) {
  if (!token_bytes(at, from, out, diag)) return false;
  if (out.size() > kSequenceBytes) {
    diag.error(at, "a sequence holds at most " + std::to_string(kSequenceBytes) + " bytes");
    return false;
  }
  // get_text stops at the first zero, so a sequence with one inside would come back shortened from
  // the record.
  if (out.find('\0') != std::string::npos) {
    diag.error(at, "a sequence cannot hold the byte 0 (it ends the sequence)");
    return false;
  }
  return true;
}

// Handles one line inside a station definition. A false result means an error was added to diag;
// parse_stations counts those errors and does not look at the result.
bool station_property(const SourceLine& at, StationDef& s, Diagnostics& diag) {
  const std::string& w = word(at, 0);
  long n = 0;
  std::string bytes;
  if (w == "name") {
    if (!token_bytes(at, 1, bytes, diag)) return false;
    // An overlong name is reported but still stored, and parsing goes on. The error alone is
    // enough to make parse_stations return false.
    if (bytes.size() > kSequenceBytes) diag.error(at, "a station name has at most 24 characters");
    s.name = bytes;
  } else if (w == "display-mode") {
    if (!token_int(at, 1, 0, 3, n, "display mode", diag)) return false;
    s.display_mode = static_cast<int>(n);
  } else if (w == "clear") {
    return sequence(at, 1, s.clear, diag);
  } else if (w == "list-clear") {
    return sequence(at, 1, s.list_clear, diag);
  } else if (w == "aux-on") {
    return sequence(at, 1, s.aux_on, diag);
  } else if (w == "aux-off") {
    return sequence(at, 1, s.aux_off, diag);
  } else if (w == "attr") {
    int k = find_name(kAttrNames, kStationAttrs, word(at, 1));
    if (k < 0) {
      diag.error(at, "attribute role must be normal, prompt, error, frame, field, window or calc");
      return false;
    }
    // The sequence starts at token 2 here, since token 1 is the role; for "key" below it is the
    // same.
    return sequence(at, 2, s.attr[k], diag);
  } else if (w == "key") {
    int k = find_name(kKeyNames, kStationKeys, word(at, 1));
    if (k < 0) {
      diag.error(at, "unknown key \"" + word(at, 1) + "\"");
      return false;
    }
    return sequence(at, 2, s.keys[k], diag);
  } else if (w == "input-char") {
    if (!token_bytes(at, 1, bytes, diag)) return false;
    if (bytes.size() != 1) {
      diag.error(at, "the input character is one byte");
      return false;
    }
    s.input_char = bytes[0];
  } else if (w == "frame") {
    if (!token_bytes(at, 1, bytes, diag)) return false;
    // The count must be exact: the frame has no terminator in the record, and each position stands
    // for a particular part of the frame.
    if (bytes.size() != 6) {
      diag.error(at, "a frame is six characters: vertical, horizontal and the four corners");
      return false;
    }
    s.frame = bytes;
  } else if (w == "cursor-lead") {
    return sequence(at, 1, s.cursor_lead, diag);
  } else if (w == "cursor-mid") {
    return sequence(at, 1, s.cursor_mid, diag);
  } else if (w == "cursor-trail") {
    return sequence(at, 1, s.cursor_trail, diag);
  } else if (w == "row-offset" || w == "col-offset") {
    // Each offset is kept in a single byte of the record, which is the reason for the limit of
    // 255.
    if (!token_int(at, 1, 0, 255, n, w.c_str(), diag)) return false;
    (w == "row-offset" ? s.row_offset : s.col_offset) = static_cast<int>(n);
  } else if (w == "row-first") {
    if (word(at, 1) != "Y" && word(at, 1) != "N") {
      diag.error(at, "row-first is Y or N");
      return false;
    }
    s.row_first = word(at, 1)[0];
  } else if (w == "coord-form") {
    if (!token_int(at, 1, 0, 255, n, "coordinate form", diag)) return false;
    s.coord_form = static_cast<int>(n);
  } else {
    diag.error(at, "unknown station property \"" + w + "\"");
    return false;
  }
  return true;
}

bool printer_property(const SourceLine& at, PrinterDef& p, Diagnostics& diag) {
  const std::string& w = word(at, 0);
  if (w == "name") {
    std::string bytes;
    if (!token_bytes(at, 1, bytes, diag)) return false;
    if (bytes.size() > kSequenceBytes) diag.error(at, "a printer name has at most 24 characters");
    p.name = bytes;
    return true;
  }
  if (w != "on" && w != "off") {
    diag.error(at, "unknown printer property \"" + w + "\"");
    return false;
  }
  long mode = 0;
  // mode becomes an array index below, so the upper limit is one less than the number of modes: 0
  // to 9.
  if (!token_int(at, 1, 0, kPrintModes - 1, mode, "print mode", diag)) return false;
  std::string bytes;
  if (!token_bytes(at, 2, bytes, diag)) return false;
  // The last byte of each mode field is left for the terminating zero.
  if (bytes.size() > kPrintModeLength - 1) {
    diag.error(at, "a mode string holds at most 14 bytes");
    return false;
  }
  (w == "on" ? p.on : p.off)[mode] = bytes;
  return true;
}

}  // namespace

const char* const kKeyNames[kStationKeys] = {"up", "down", "left", "right", "f1", "f2", "f3", "f4",
                                             "f5", "f6", "f7", "f8", "f9", "delete", "backspace", "esc"};
const char* const kAttrNames[kStationAttrs] = {"normal", "prompt", "error", "frame",
                                               "field", "window", "calc"};

// A linear search that returns the first match, or null. The pointer goes into the vector and is
// lost as soon as another station is added.
const StationDef* StationSources::station(const std::string& id) const {
  for (const auto& s : stations)
    if (s.id == id) return &s;
  return nullptr;
}

const PrinterDef* StationSources::printer(const std::string& id) const {
  for (const auto& p : printers)
    if (p.id == id) return &p;
  return nullptr;
}

// Reads the lines as a small state machine: station or printer points to the open definition, and
// at most one of them is set. It goes on after an error so that all problems are reported
// together.
bool parse_stations(const std::vector<SourceLine>& lines, StationSources& out, Diagnostics& diag) {
  // diag may already hold errors from other sources, so success is judged by whether the count has
  // grown here.
  size_t before = diag.errors.size();
  StationDef* station = nullptr;
  PrinterDef* printer = nullptr;
  for (const SourceLine& at : lines) {
    const std::string& w = word(at, 0);
    if (at.verbatim) {
      diag.error(at, "a text line does not belong in station definitions");
    } else if (w == "station" || w == "printer") {
      if (station || printer) diag.error(at, "the definition before this one has no \"end\"");
      // Clearing both pointers before the push_back below matters, since a growing vector moves
      // its elements and would leave an old pointer dangling.
      station = nullptr;
      printer = nullptr;
      if (word(at, 1).empty()) {
        diag.error(at, "a definition needs a name");
        // No definition is open after this, so the property lines that follow are reported as
        // well.
        continue;
      }
      // Stations and printers share one set of names. A duplicate is still added, so that its
      // properties get checked too, but a lookup finds the first one.
      if (out.station(word(at, 1)) || out.printer(word(at, 1)))
        diag.error(at, "\"" + word(at, 1) + "\" is defined twice");
      if (w == "station") {
        out.stations.push_back(StationDef{});
        station = &out.stations.back();
        station->id = word(at, 1);
      } else {
        out.printers.push_back(PrinterDef{});
        printer = &out.printers.back();
        printer->id = word(at, 1);
      }
    } else if (w == "end") {
      if (!station && !printer) diag.error(at, "\"end\" without a definition");
      station = nullptr;
      printer = nullptr;
    } else if (station) {
      station_property(at, *station, diag);
    } else if (printer) {
      printer_property(at, *printer, diag);
    } else {
      diag.error(at, "expected \"station NAME\" or \"printer NAME\"");
    }
  }
  // A definition still open after the last line was never ended. With no lines at all neither
  // pointer can be set.
  if (station || printer)
    diag.error(lines.empty() ? std::string("stations") : *lines.back().file, "the last definition has no \"end\"");
  return diag.errors.size() == before;
}

// Builds the full record from zeros, so unused bytes and terminators need no writing of their own.
// The working date and company are not part of StationDef; replace_config_record brings them over
// from the old record.
std::string make_station_record(const StationDef& s) {
  std::string r(kStationRecordLength, '\0');
  put_text(r, ST_NAME, s.name, kSequenceBytes);
  put_text(r, ST_CLEAR, s.clear, kSequenceBytes);
  for (int k = 0; k < kStationAttrs; ++k) put_text(r, ST_ATTR + kSequenceLength * k, s.attr[k], kSequenceBytes);
  put_text(r, ST_AUX_ON, s.aux_on, kSequenceBytes);
  put_text(r, ST_AUX_OFF, s.aux_off, kSequenceBytes);
  put_text(r, ST_LIST_CLEAR, s.list_clear, kSequenceBytes);
  // Keys lie one after the other in the order of kKeyNames: "f1" has index 4, so it starts four
  // sequence lengths after ST_KEYS.
  for (int j = 0; j < kStationKeys; ++j) put_text(r, ST_KEYS + kSequenceLength * j, s.keys[j], kSequenceBytes);
  r[ST_INPUT_CHAR] = s.input_char;
  // All six bytes are used, without room for a terminator.
  put_text(r, ST_BOX, s.frame, 6);
  put_text(r, ST_CURSOR_LEAD, s.cursor_lead, kSequenceBytes);
  put_text(r, ST_CURSOR_MID, s.cursor_mid, kSequenceBytes);
  put_text(r, ST_CURSOR_TRAIL, s.cursor_trail, kSequenceBytes);
  r[ST_ROW_OFFSET] = static_cast<char>(s.row_offset);
  r[ST_COL_OFFSET] = static_cast<char>(s.col_offset);
  r[ST_ROW_FIRST] = s.row_first;
  r[ST_COORD_FORM] = static_cast<char>(s.coord_form);
  r[ST_DISPLAY_MODE] = static_cast<char>(s.display_mode);
  return r;
}

// The reverse of make_station_record. The record does not hold the id, so it stays empty. r must
// have the full record length, as the offsets are used without a check.
StationDef station_from_record(const std::string& r) {
  StationDef s;
  s.name = get_text(r, ST_NAME, kSequenceLength);
  s.clear = get_text(r, ST_CLEAR, kSequenceLength);
  for (int k = 0; k < kStationAttrs; ++k) s.attr[k] = get_text(r, ST_ATTR + kSequenceLength * k, kSequenceLength);
  s.aux_on = get_text(r, ST_AUX_ON, kSequenceLength);
  s.aux_off = get_text(r, ST_AUX_OFF, kSequenceLength);
  s.list_clear = get_text(r, ST_LIST_CLEAR, kSequenceLength);
  for (int j = 0; j < kStationKeys; ++j) s.keys[j] = get_text(r, ST_KEYS + kSequenceLength * j, kSequenceLength);
  s.input_char = r[ST_INPUT_CHAR];
  // Taken as six raw bytes and not with get_text, because the frame has no terminator and in an
  // undefined station consists of zeros.
  s.frame = r.substr(ST_BOX, 6);
  s.cursor_lead = get_text(r, ST_CURSOR_LEAD, kSequenceLength);
  s.cursor_mid = get_text(r, ST_CURSOR_MID, kSequenceLength);
  s.cursor_trail = get_text(r, ST_CURSOR_TRAIL, kSequenceLength);
  // The cast through uint8_t keeps values above 127 positive: a stored 200 would otherwise come
  // back as -56 where char is signed.
  s.row_offset = static_cast<uint8_t>(r[ST_ROW_OFFSET]);
  s.col_offset = static_cast<uint8_t>(r[ST_COL_OFFSET]);
  s.row_first = r[ST_ROW_FIRST];
  s.coord_form = static_cast<uint8_t>(r[ST_COORD_FORM]);
  s.display_mode = static_cast<uint8_t>(r[ST_DISPLAY_MODE]);
  return s;
}

// Every mode has an on and an off field, and both tables are indexed by the mode number. Modes
// without a string stay zero.
std::string make_printer_record(const PrinterDef& p) {
  std::string r(kPrinterRecordLength, '\0');
  put_text(r, PR_NAME, p.name, kPrinterNameLength - 1);
  for (int m = 0; m < kPrintModes; ++m) {
    put_text(r, PR_ON + kPrintModeLength * m, p.on[m], kPrintModeLength - 1);
    put_text(r, PR_OFF + kPrintModeLength * m, p.off[m], kPrintModeLength - 1);
  }
  return r;
}

// A field of zeros comes back as an empty string, which printer_source_text then leaves out. As
// with stations, the id stays empty.
PrinterDef printer_from_record(const std::string& r) {
  PrinterDef p;
  p.name = get_text(r, PR_NAME, kPrinterNameLength);
  for (int m = 0; m < kPrintModes; ++m) {
    p.on[m] = get_text(r, PR_ON + kPrintModeLength * m, kPrintModeLength);
    p.off[m] = get_text(r, PR_OFF + kPrintModeLength * m, kPrintModeLength);
  }
  return p;
}

std::string undefined_station_record() {
  StationDef s;
  s.name = "UNDEFINED";
  // StationDef starts with usable defaults ('_', a drawn frame, 'Y' and 2), which have to be
  // cleared one by one so that only the name is left in the record.
  s.frame.assign(6, '\0');
  s.input_char = '\0';
  s.row_first = '\0';
  s.coord_form = 0;
  return make_station_record(s);
}

// Writes the same property words that station_property reads. A definition without an id, as it
// comes from a record, is called "record".
std::string station_source_text(const StationDef& s) {
  std::string out = "station " + (s.id.empty() ? std::string("record") : s.id) + "\n";
  auto line = [&](const std::string& key, const std::string& bytes) {
    // Empty sequences are left out, which loses nothing because they are empty by default in
    // StationDef. The numbers are written even when they are 0.
    if (!bytes.empty()) out += "  " + key + " " + quote_bytes(bytes) + "\n";
  };
  line("name", s.name);
  out += "  display-mode " + std::to_string(s.display_mode) + "\n";
  line("clear", s.clear);
  line("list-clear", s.list_clear);
  line("aux-on", s.aux_on);
  line("aux-off", s.aux_off);
  for (int k = 0; k < kStationAttrs; ++k) line(std::string("attr ") + kAttrNames[k], s.attr[k]);
  for (int j = 0; j < kStationKeys; ++j) line(std::string("key ") + kKeyNames[j], s.keys[j]);
  line("input-char", std::string(1, s.input_char));
  line("frame", s.frame);
  line("cursor-lead", s.cursor_lead);
  line("cursor-mid", s.cursor_mid);
  line("cursor-trail", s.cursor_trail);
  out += "  row-offset " + std::to_string(s.row_offset) + "\n";
  out += "  col-offset " + std::to_string(s.col_offset) + "\n";
  // Any byte other than 'Y', such as the zero of an undefined station, is written as N, because
  // the parser accepts only these two.
  out += std::string("  row-first ") + (s.row_first == 'Y' ? "Y" : "N") + "\n";
  out += "  coord-form " + std::to_string(s.coord_form) + "\nend\n";
  return out;
}

// Writes only the modes that have a string, each with its number: a string for mode 3 becomes a
// line beginning "on 3" or "off 3".
std::string printer_source_text(const PrinterDef& p) {
  std::string out = "printer " + (p.id.empty() ? std::string("record") : p.id) + "\n";
  if (!p.name.empty()) out += "  name " + quote_bytes(p.name) + "\n";
  for (int m = 0; m < kPrintModes; ++m) {
    if (!p.on[m].empty()) out += "  on " + std::to_string(m) + " " + quote_bytes(p.on[m]) + "\n";
    if (!p.off[m].empty()) out += "  off " + std::to_string(m) + " " + quote_bytes(p.off[m]) + "\n";
  }
  return out + "end\n";
}
