// `qpay-admin path N DIR`: sets entry N of the installation's path table.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tools/admin.h"
#include "tools/system_files.h"

namespace {
// Sets one entry of the path table by reading the whole table, replacing or adding entry N and
// writing it back. The directory is made absolute and checked before the table is read, so a
// refused one changes nothing.
const char* const kUsage =
    "usage: qpay-admin path N DIR [--dir DIR]\n"
    "  Sets path table entry N (1..255) to the directory DIR (made absolute, ending in '/').\n"
    "  Entries between the last one and N are left empty.\n";
}

int command_path(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string dir;
  take_option(args, "--dir", &dir);
  char* end = nullptr;
  long n = args.size() == 2 ? std::strtol(args[0].c_str(), &end, 10) : 0;
  // With a wrong number of words end is still null; testing the count first keeps *end from being
  // read.
  if (args.size() != 2 || *end || n < 1 || n > 255 || args[1].empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (!select_installation(dir)) return 1;
  quiet_runtime();
  // From /srv, "data/../pay" becomes "/srv/pay", then "/srv/pay/".
  std::string entry = std::filesystem::absolute(args[1]).lexically_normal().string();
  if (entry.back() != '/') entry += '/';
  std::string problem;
  if (!valid_path_entry(entry, problem)) {
    std::cerr << "qpay-admin: " << problem << "\n";
    return 1;
  }
  std::map<int, std::string> table;
  int16_t rc = read_path_table(table);
  if (rc == 0 || rc == 1) {
    table[static_cast<int>(n)] = entry;
    rc = write_path_table(table);
  }
  if (rc != 0) {
    std::cerr << "qpay-admin: " << path_table_path() << ": " << result_text(rc) << "\n";
    return 1;
  }
  return 0;
}
