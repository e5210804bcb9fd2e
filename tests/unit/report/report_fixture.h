// Print layouts built record by record in a temporary installation directory, and a report
// printed from them to a file (or another device) on a terminal station whose console is
// the video room's fake one (keys in, terminal output collected).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/show_message.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/pool.h"
#include "report/print_layout.h"
#include "report/report.h"
#include "report/report_state.h"
#include "screen/screen_format.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"
#include "tests/unit/video/video_fixture.h"

namespace report_test {

using Record = std::vector<uint8_t>;
constexpr uint8_t kProgram = 7;

inline Record record(uint8_t format, uint8_t band, uint8_t line, uint8_t type, uint8_t col) {
  Record r(kLayoutRecordLength, 0);
  r[PL_PROGRAM] = kProgram;
  r[PL_FORMAT] = format;
  r[PL_BAND] = band;
  r[PL_LINE] = line;
  r[PL_TYPE] = type;
  r[PL_COLUMN] = col;
  return r;
}
// The format header; its record and field counts are filled in by Layout::records.
inline Record format_header(uint8_t format, uint8_t width, uint8_t length, uint8_t foot,
                            const char* title = "Test") {
  Record r = record(format, 0, 0, PL_HEADER, 0);
  r[PL_WIDTH] = width;
  r[PL_PAGE_LENGTH] = length;
  r[PL_FOOT_LINES] = foot;
  std::memcpy(&r[PL_TITLE], title, std::strlen(title));
  return r;
}
inline Record band_header(uint8_t band, uint8_t lines, uint8_t kind = kBandNormal, uint8_t format = 1) {
  Record r = record(format, band, 0, PL_HEADER, 0);
  r[PL_KIND] = kind;
  r[PL_BAND_LINES] = lines;
  return r;
}
inline Record repetition(uint8_t band, const std::vector<uint8_t>& offsets, uint8_t format = 1) {
  Record r = record(format, band, 0, PL_REPETITION, 0);
  r[PL_REPEATS] = static_cast<uint8_t>(offsets.size());
  for (size_t k = 0; k < offsets.size() && k < 27; ++k) r[PL_OFFSETS + k] = offsets[k];
  return r;
}
inline Record text(uint8_t band, uint8_t line, uint8_t col, const std::string& t, uint8_t format = 1) {
  Record r = record(format, band, line, PL_ITEM_TEXT, col);
  std::memcpy(&r[PL_TEXT], t.data(), std::min<size_t>(t.size(), PL_TEXT_ROOM));
  return r;
}
inline Record rule(uint8_t band, uint8_t line, uint8_t col, uint8_t last, char fill, uint8_t format = 1) {
  Record r = record(format, band, line, PL_ITEM_RULE, col);
  r[PL_RULE_LAST] = last;
  r[PL_RULE_FILL] = static_cast<uint8_t>(fill);
  return r;
}
// A program field: number, print width, value type, decimals (with bit 7: no sign column).
inline Record field(uint8_t band, uint8_t line, uint8_t col, uint16_t number, uint8_t width,
                    char type, uint8_t decimals = 0x80, uint8_t format = 1) {
  Record r = record(format, band, line, PL_ITEM_FIELD, col);
  put_be16(&r[kFieldNumber], number);
  r[kFieldSource] = 'V';
  r[kFieldWidth] = width;
  r[kFieldType] = static_cast<uint8_t>(type);
  r[kFieldDecimals] = decimals;
  r[kFieldRounding] = 'N';
  r[kFieldStyle] = 'D';
  return r;
}

class ReportTest : public VideoTest {
 protected:
  void SetUp() override {
    services_test::reset_services_state();
    load(Station::ansi);
    setenv("AUSER", dir_.path(), 1);
    setenv("AFILES", dir_.path(), 1);
    reset_app_state();
    std::memcpy(app.application_code, "QPAY", 5);
    std::memcpy(app.company_number, "01", 3);
    app.program_number = kProgram;
    reset_report_engine();
    message_hold = 1;   // failures are checked by their results
  }
  void TearDown() override {
    reset_report_engine();
    message_hold = 0;
    unsetenv("AUSER");
    unsetenv("AFILES");
    VideoTest::TearDown();
  }

  std::string path(const std::string& name) const { return std::string(dir_.path()) + name; }

  // Writes the default copy QPAY00PL.DAT: every format header's record count and program
  // field count are those of the records that follow it.
  void write_layout(std::vector<Record> records, const std::string& name = "QPAY00PL.DAT") {
    for (size_t i = 0; i < records.size(); ++i) {
      Record& head = records[i];
      if (head[PL_BAND] != 0 || head[PL_TYPE] != PL_HEADER || head[PL_LINE] != 0) continue;
      if (head[PL_RECORDS] != 0 || head[PL_RECORDS + 1] != 0) continue;   // given by the test
      uint16_t count = 1, fields = 0;
      for (size_t j = i + 1; j < records.size() && records[j][PL_FORMAT] == head[PL_FORMAT] &&
                             records[j][PL_BAND] != 0; ++j, ++count)
        if (records[j][PL_TYPE] == PL_ITEM_FIELD && records[j][kFieldSource] == 'V') ++fields;
      put_be16(&head[PL_RECORDS], count);
      put_be16(&head[PL_FIELDS], fields);
    }
    std::string bytes(kLayoutRecordLength, '\0');
    const auto n = static_cast<int32_t>(records.size());
    put_be32(&bytes[0], n + 1);
    put_be32(&bytes[4], n);
    put_be32(&bytes[8], n);
    put_be32(&bytes[12], n);
    for (const Record& r : records) bytes.append(r.begin(), r.end());
    services_test::write_file(path(name), bytes);
  }

  // Chooses format `format` and loads it; gives load_print_layout's result.
  int16_t load_format(uint8_t format = 1) {
    report_state().format_number = format;
    return load_print_layout();
  }

  // Makes the output the file OUT.TXT of the directory, chosen and emptied.
  void to_file() {
    services_test::write_file(path("OUT.TXT"), "");
    report_block().device = DEVICE_FILE;
    report_block().output_handle = kOutputChosen;
    std::snprintf(report_state().output_file_name, sizeof report_state().output_file_name, "%s",
                  path("OUT.TXT").c_str());
  }
  std::string output() const { return platform_test::file_bytes(path("OUT.TXT")); }

  // Prints the bands with code 'N' between begin and the finish of the output, to the file;
  // gives what the file holds.
  std::string print(const std::vector<int16_t>& bands, char code = 'N') {
    to_file();
    begin_report_output();
    for (int16_t b : bands) print_band(b, 0, code);
    finish_report_output();
    close_report_output();
    return output();
  }

  // Takes all of the pool but about `bytes` for the allocations that follow.
  static void leave_pool(uint16_t bytes) {
    ASSERT_NE(pool_alloc(static_cast<uint16_t>(kPoolSize - bytes)), nullptr);
  }

  platform_test::TempDir dir_;
};

}  // namespace report_test
