// A fresh installation for end-to-end tests: `qpay-admin init --demo` into a temporary
// directory, the environment of a station of it, and the administration tool's view of its
// files (records as dumped, the consistency check).
//
//   e2e::Installation inst;
//   ASSERT_TRUE(inst.ready()) << inst.error();
//   Terminal t(inst.program("QPAY0002"), inst.station(0), inst.user_dir());
//   std::map<int, std::string> pay_type = inst.record("QPAY0105.DAT", 14);
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

class Installation {
 public:
  // `edit_sources`, when given, may change a copy of the data sources ($QPAY_SOURCE/data)
  // before the installation is built from it; it gets the copy's directory.
  explicit Installation(const std::function<void(const std::string& data_dir)>& edit_sources = {});
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }   // why it is not ready
  const std::string& root() const { return root_; }
  std::string user_dir() const;
  // The installation's programs directory, with its final '/' (APROGS).
  std::string programs() const;
  // A file of the user directory, read whole ("" when it cannot be read).
  std::string read_user(const std::string& name) const;
  // An executable as the installation runs it: from its own programs directory (APROGS),
  // where the start-up checks of its stations leave their probe files.
  std::string program(const std::string& name) const;

  // AUSER, AFILES, APROGS and ADATA as env.sh sets them, and TERMNO = station.
  Env station(int station) const;
  // Runs qpay-admin with `args` on this installation; gives its exit status and output.
  int admin(const std::vector<std::string>& args, std::string* output = nullptr) const;
  // The fields of record `number` of a data file of the installation's data directory
  // (such as "QPAY0105.DAT"), by field number as `qpay-admin dump` shows them (texts
  // quoted); empty when the slot is free or the file cannot be dumped.
  std::map<int, std::string> record(const std::string& file, int number) const;
  // Every record in use of such a file, by record number.
  std::map<int, std::map<int, std::string>> records(const std::string& file) const;
  // `qpay-admin check` of every company, against the sources the installation came from:
  // true when it finds the files consistent (its report in *output).
  bool consistent(std::string* output) const;

 private:
  std::string base_;     // the temporary directory, removed at the end
  std::string root_;     // the installation inside it
  std::string sources_;  // the data sources it was built from
  Env env_;
  std::string error_;
};

// Replaces every line of `file` that reads `line` (blanks at its ends aside) by
// `replacement`; gives false when there was no such line.
bool replace_source_line(const std::string& file, const std::string& line,
                         const std::string& replacement);

}  // namespace e2e
