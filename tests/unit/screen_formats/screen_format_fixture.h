// Item tables built in memory for the screen-format routines, over the video room's test
// screen (a PC station whose cells the tests read back).
#pragma once
#include <cstring>
#include <vector>

#include "core/show_message.h"
#include "records/byte_order.h"
#include "records/message.h"
#include "screen/screen_format.h"
#include "tests/unit/video/video_fixture.h"

class ScreenFormatTest : public VideoTest {
 protected:
  void SetUp() override {
    load(Station::pc);
    reset_screen_layout();
    message_hold = 1;   // failures are checked by their results
  }
  void TearDown() override {
    message_hold = 0;
    reset_screen_layout();
    VideoTest::TearDown();
  }

  static ScreenItem item(uint8_t screen, uint8_t type, uint8_t row, uint8_t col) {
    ScreenItem it;
    std::memset(&it, 0, sizeof it);
    it.screen = screen;
    it.type = type;
    it.row = row;
    it.col = col;
    return it;
  }
  static ScreenItem header(uint8_t screen, uint8_t row, uint8_t col, uint8_t last_row,
                           uint8_t last_col) {
    ScreenItem it = item(screen, ITEM_SCREEN, row, col);
    it.at(kScreenLastRow) = last_row;
    it.at(kScreenLastCol) = last_col;
    return it;
  }
  static ScreenItem field(uint8_t screen, uint8_t row, uint8_t col, uint16_t number,
                          uint8_t width, char type, char display = 'D') {
    ScreenItem it = item(screen, ITEM_FIELD, row, col);
    put_be16(&it.at(kFieldNumber), number);
    it.at(kFieldSource) = 'V';
    it.at(kFieldWidth) = width;
    it.at(kFieldType) = static_cast<uint8_t>(type);
    it.at(kFieldRounding) = 'N';
    it.at(kFieldEntry) = 'I';
    it.at(kFieldDisplay) = static_cast<uint8_t>(display);
    return it;
  }
  // A repetition item with `additional` occurrences and the given (row, column) pairs.
  static ScreenItem repeat(uint8_t screen, uint8_t row, uint8_t col, uint8_t additional,
                           const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
    ScreenItem it = item(screen, ITEM_REPEAT, row, col);
    it.at(kRepeatCount) = additional;
    for (size_t i = 0; i < pairs.size() && i < kPairsPerItem; ++i) {
      it.at(kRepeatPairs + 2 * static_cast<int>(i)) = pairs[i].first;
      it.at(kRepeatPairs + 2 * static_cast<int>(i) + 1) = pairs[i].second;
    }
    return it;
  }
  // Makes `items` (followed by the end marker) the loaded table.
  void use(std::vector<ScreenItem> items) {
    table_ = std::move(items);
    ScreenItem end;
    std::memset(&end, 0xFF, sizeof end);
    end.value = nullptr;
    table_.push_back(end);
    screen_layout().items = table_.data();
    screen_layout().handle = -1;
  }
  ScreenItem& at(size_t i) { return table_[i]; }

 private:
  std::vector<ScreenItem> table_;
};
