// Test helpers of the module menu: a complete demo installation built by the administration
// tool in a temporary directory, and the environment a station of it runs with.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace menu_test {

// `qpay-admin init ROOT --demo` from $QPAY_BIN with the sources of $QPAY_SOURCE/data, into a
// fresh directory under /tmp that is removed at destruction. ok() tells whether it was built;
// error() holds the tool's output when it was not.
class Installation {
 public:
  Installation();
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& root() const { return root_; }      // ends in '/'
  std::string user() const { return root_ + "user/"; }   // AUSER: system tables, companies
  std::string programs() const;                          // $QPAY_BIN with a final '/'

  // AUSER, AFILES, APROGS, ADATA of the installation and TERMNO = `station`.
  std::map<std::string, std::string> environment(int station) const;

  // Runs `qpay-admin ARGS --dir ROOT`; gives true on status 0 (the output in error()).
  bool admin(const std::vector<std::string>& args);

  // A file of the user directory, read or replaced whole.
  std::string read_user(const std::string& name) const;
  void write_user(const std::string& name, const std::string& bytes) const;

 private:
  std::string base_;    // the temporary directory
  std::string root_;    // the installation inside it
  bool ok_ = false;
  std::string error_;
};

}  // namespace menu_test
