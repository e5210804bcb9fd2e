// Station records for tests, written field by field at the station record's offsets.
#include "tests/support/video_stations.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/station.h"
#include "shell/system_tables.h"

namespace video_stations {
namespace {

// Clears the whole slot, then copies at most kSequenceLength - 1 bytes, so a zero always ends the
// text. The separate length lets a caller pass bytes that have no terminator.
void put_text(uint8_t* record, int offset, const char* text, size_t length) {
  std::memset(record + offset, 0, kSequenceLength);
  std::memcpy(record + offset, text, std::min<size_t>(length, kSequenceLength - 1));
}
void put_text(uint8_t* record, int offset, const char* text) {
  put_text(record, offset, text, std::strlen(text));
}
// Key sequence j (the station record's order: up, down, left, right, F1..F9, Delete,
// Backspace, Esc).
void put_key(uint8_t* record, int j, const char* bytes, size_t length) {
  put_text(record, ST_KEYS + kSequenceLength * j, bytes, length);
}

}  // namespace

void fill_pc_station(uint8_t* record) {
  std::memset(record, 0, kRecordLength);
  put_text(record, ST_NAME, "PC CONSOLE");
  // Each attribute is a single byte here, yet the entries lie kSequenceLength apart, the same
  // slots that hold whole escape sequences in the ANSI record.
  for (int k = 0; k < 7; ++k) record[ST_ATTR + kSequenceLength * k] = kPcAttributes[k];
  // Extended keys: 128 stands for the zero byte, then the scan code.
  const uint8_t scan[] = {72, 80, 75, 77, 59, 60, 61, 62, 63, 64, 65, 66, 67, 83};
  // Entry j of scan must match the key order above: j = 0, up, gives the bytes 128, 72, and j =
  // 13, Delete, gives 128, 83.
  for (int j = 0; j < 14; ++j) {
    const char seq[2] = {static_cast<char>(0x80), static_cast<char>(scan[j])};
    put_key(record, j, seq, 2);
  }
  // Backspace and Esc are ordinary one-byte characters, so they take slots 14 and 15 without the
  // 128 prefix.
  put_key(record, 14, "\x08", 1);
  put_key(record, 15, "\x1b", 1);
  record[ST_INPUT_CHAR] = kPcInputChar;
  const uint8_t frame[6] = {0xB3, 0xC4, 0xDA, 0xBF, 0xD9, 0xC0};
  std::memcpy(record + ST_BOX, frame, sizeof frame);
  record[ST_DISPLAY_MODE] = 2;
}

void fill_ansi_station(uint8_t* record) {
  std::memset(record, 0, kRecordLength);
  put_text(record, ST_NAME, "ANSI TERMINAL");
  put_text(record, ST_CLEAR, "\x1b[?1l\x1b[H\x1b[2J");
  const char* attrs[7] = {"\x1b[0m", "\x1b[0;1m", "\x1b[1;31m", "\x1b[36m",
                          "\x1b[7m", "\x1b[37;44m", "\x1b[30;42m"};
  for (int k = 0; k < 7; ++k) put_text(record, ST_ATTR + kSequenceLength * k, attrs[k]);
  const char* keys[16] = {"\x1b[A", "\x1b[B", "\x1b[D", "\x1b[C", "\x1bOP", "\x1bOQ",
                          "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                          "\x1b[20~", "\x1b[3~", "\x7f", "\x1b\x1b"};
  // Slot 15, Esc, holds two escape bytes, as a single one also begins the other sequences in this
  // table except Backspace.
  for (int j = 0; j < 16; ++j) put_key(record, j, keys[j], std::strlen(keys[j]));
  record[ST_INPUT_CHAR] = kAnsiInputChar;
  std::memcpy(record + ST_BOX, "|-++++", 6);
  put_text(record, ST_CURSOR_LEAD, "\x1b[");
  put_text(record, ST_CURSOR_MID, ";");
  put_text(record, ST_CURSOR_TRAIL, "H");
  // ANSI cursor addresses count from 1 with the row first, so the top left corner is ESC [ 1 ; 1
  // H.
  record[ST_ROW_OFFSET] = 1;
  record[ST_COL_OFFSET] = 1;
  record[ST_ROW_FIRST] = 'Y';
  record[ST_COORD_FORM] = 2;
  record[ST_DISPLAY_MODE] = 0;
}

bool write_station_file(const std::string& dir, const uint8_t* record, int station) {
  // Room for the header and every record up to this station's, the ones between left zero: station
  // 0 gives 2 * 810 = 1620 bytes with its record at offset 810.
  std::vector<uint8_t> file(static_cast<size_t>(kRecordLength) * (station + 2), 0);
  file[3] = 1;   // header {1, 0, 0, 0}, big-endian
  std::memcpy(file.data() + static_cast<size_t>(kRecordLength) * (station + 1), record, kRecordLength);
  std::string path = dir + "/UTCONFIG.DAT";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // too, because buffered bytes may fail only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace video_stations
