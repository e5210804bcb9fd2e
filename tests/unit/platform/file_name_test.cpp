// The file's own name is upper-cased, the directory part kept.
#include <gtest/gtest.h>

#include "platform/dos_file.h"

namespace {

// The own name starts after the last slash, so Sub.Dir keeps its case and a path ending in a slash
// comes back unchanged. Only a to z change: the byte \xe9 stays.
TEST(HostFileName, UpperCasesOnlyTheOwnName) {
  struct {
    const char* given;
    const char* host;
  } cases[] = {
      {"qpay01.dat", "QPAY01.DAT"},
      {"/srv/payroll/user/qpay01.dat", "/srv/payroll/user/QPAY01.DAT"},
      {"data/Sub.Dir/utconfig.dat", "data/Sub.Dir/UTCONFIG.DAT"},
      {"/srv/payroll/", "/srv/payroll/"},
      {"./q2yxtf 0.tmp", "./Q2YXTF 0.TMP"},
      {"UPPER.DAT", "UPPER.DAT"},
      {"caf\xe9.dat", "CAF\xe9.DAT"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::host_file_name(c.given), c.host) << c.given;
}

}  // namespace
