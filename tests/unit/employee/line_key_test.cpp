// employee_line_key: where each part of a line stands in the 20 bytes, that a code typed and
// the same code as a record pads it give one key, and the order the keys give the lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "employee/employee_lines.h"

namespace {

std::string key(int item, const char* work_order, const char* wc_code, int union_number) {
  uint8_t bytes[kEmployeeLineKeyLength];
  std::memset(bytes, 0xEE, sizeof bytes);
  employee_line_key(item, work_order, wc_code, union_number, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(EmployeeLineKey, EachPartStandsInItsBytes) {
  const std::string k = key(0x0102, "WO-1001", "5403", 12);
  const char expected[kEmployeeLineKeyLength] = {1,   2,   'W', 'O', '-', '1', '0', '0', '1', 0,
                                                 0,   '5', '4', '0', '3', 0,   0,   0,   12,  0};
  EXPECT_EQ(k, std::string(expected, sizeof expected));
  // A deduction line has no workers' compensation code; the longest codes fill their bytes
  // and keep the 0 that ends them.
  EXPECT_EQ(key(7, "ABCDEFGH", nullptr, 255).substr(2, 9), std::string("ABCDEFGH\0", 9));
  EXPECT_EQ(key(7, "ABCDEFGH", nullptr, 255)[18], '\xFF');
  EXPECT_EQ(key(7, "A", "ABCDEF", 0).substr(11, 7), std::string("ABCDEF\0", 7));
}

TEST(EmployeeLineKey, CodesAsTypedAndAsPaddedInTheRecordAreOne) {
  EXPECT_EQ(key(1, "PROD", "3632", 0), key(1, "PROD    ", "3632  ", 0));
  EXPECT_EQ(key(1, "", nullptr, 0), key(1, "        ", "", 0));
  EXPECT_NE(key(1, "PROD", nullptr, 0), key(1, "PRODX", nullptr, 0));
}

TEST(EmployeeLineKey, OrdersByItemThenWorkOrderThenCodeThenUnion) {
  const std::vector<std::string> ascending = {
      key(1, "", "", 0),         key(1, "", "", 1),          key(1, "", "3632", 0),
      key(1, "ADMIN", "", 0),    key(1, "ADMIN", "8810", 0), key(1, "ADMINS", "", 0),
      key(1, "PROD", "", 0),     key(2, "", "", 0),          key(256, "", "", 0),
  };
  for (size_t i = 1; i < ascending.size(); ++i)
    EXPECT_LT(ascending[i - 1], ascending[i]) << i;
}

}  // namespace
