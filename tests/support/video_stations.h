// Station records for tests: the emulated PC console (colour display, CGA attribute bytes,
// CP437 frame characters, PC key sequences) and an ANSI/xterm terminal (terminal driver).
#pragma once
#include <cstdint>
#include <string>

namespace video_stations {

constexpr int kRecordLength = 810;

// CGA attribute bytes of the PC station, entry 0 (normal) then one per attribute flag.
constexpr uint8_t kPcAttributes[7] = {0x07, 0x0E, 0x4F, 0x0B, 0x70, 0x1F, 0x2F};
constexpr uint8_t kPcInputChar = 0xB0;   // CP437 light shade
constexpr uint8_t kAnsiInputChar = '_';

// Fills the 810 bytes of `record`.
void fill_pc_station(uint8_t* record);
void fill_ansi_station(uint8_t* record);
// Writes `dir`/UTCONFIG.DAT with `record` as station `station`'s record (record station + 1)
// after a header record {1, 0, 0, 0}; gives false when the file cannot be written.
bool write_station_file(const std::string& dir, const uint8_t* record, int station = 0);

}  // namespace video_stations
