// SQLite's side of the record-layer benchmark: one table with an index on the code, each
// statement its own transaction, WAL journal, synchronous=OFF (changes visible to other
// processes at once, not flushed), prepared statements.
#include <sqlite3.h>

#include "bench/records_bench.h"

namespace records_bench {
namespace {

// These values index both kStatements and statement_, so the SQL texts must stay in this order;
// STATEMENTS comes last and sizes both arrays.
enum Statement { INSERT, BY_CODE, BY_ROWID, SET_CODE, DELETE, STATEMENTS };
const char* const kStatements[STATEMENTS] = {
    "INSERT INTO r(code, name, amount, count, total, rate, flag) "
    "VALUES(?1, 'bench record', 0, 0, 0, 0.0, 'N')",
    "SELECT id, code, name, amount, count, total, rate, flag FROM r WHERE code = ?1",
    "SELECT id, code, name, amount, count, total, rate, flag FROM r WHERE id = ?1",
    "UPDATE r SET code = ?1 WHERE id = ?2",
    "DELETE FROM r WHERE id = ?1",
};

class Sqlite : public Program {
 public:
  const char* name() const override { return "sqlite"; }

  void create(const std::string& directory, int32_t) override {
    connect(directory);
    exec("CREATE TABLE r(id INTEGER PRIMARY KEY, code TEXT, name TEXT, amount INTEGER, "
         "count INTEGER, total INTEGER, rate REAL, flag TEXT)");
    exec("CREATE INDEX r_code ON r(code)");
    // Preparing resolves table and column names, so it has to wait until r exists.
    prepare();
  }

  void open(const std::string& directory) override {
    connect(directory);
    prepare();
  }

  void close() override {
    // sqlite3_close refuses with SQLITE_BUSY while prepared statements remain, so they are
    // finalized first; the nulls let open() fill the slots afresh.
    for (sqlite3_stmt*& s : statement_) {
      sqlite3_finalize(s);
      s = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
  }

  void add(int32_t ordinal) override {
    const std::string code = code_of(ordinal);
    // SQLITE_STATIC keeps the pointer without copying the text, so code must live until run() has
    // stepped the statement; the next call binds anew.
    sqlite3_bind_text(statement_[INSERT], 1, code.data(), kCodeLength, SQLITE_STATIC);
    run(INSERT, false);
  }

  void search(int32_t ordinal) override {
    const std::string code = code_of(ordinal);
    sqlite3_bind_text(statement_[BY_CODE], 1, code.data(), kCodeLength, SQLITE_STATIC);
    run(BY_CODE, true);
  }

  void read(int32_t record) override {
    // id is an INTEGER PRIMARY KEY and thus the rowid itself, so this lookup goes straight to the
    // table, whereas BY_CODE passes through r_code first.
    sqlite3_bind_int(statement_[BY_ROWID], 1, record);
    run(BY_ROWID, true);
  }

  void change_key(int32_t record, const std::string& code) override {
    sqlite3_bind_text(statement_[SET_CODE], 1, code.data(), kCodeLength, SQLITE_STATIC);
    sqlite3_bind_int(statement_[SET_CODE], 2, record);
    run(SET_CODE, false);
  }

  void remove(int32_t record) override {
    sqlite3_bind_int(statement_[DELETE], 1, record);
    run(DELETE, false);
  }

 private:
  void connect(const std::string& directory) {
    if (sqlite3_open((directory + "bench.db").c_str(), &db_) != SQLITE_OK) die(name(), "open", 0);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=OFF");
    // From here on a statement that meets another connection's lock retries for up to 10,000 ms
    // before failing as busy.
    sqlite3_busy_timeout(db_, 10000);
  }

  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) die(name(), sql, 0);
  }

  void prepare() {
    for (int s = 0; s < STATEMENTS; ++s) {
      if (sqlite3_prepare_v2(db_, kStatements[s], -1, &statement_[s], nullptr) != SQLITE_OK) {
        die(name(), kStatements[s], 0);
      }
    }
  }

  // Runs the statement; a query must find its row, whose columns are then read.
  void run(Statement s, bool row) {
    sqlite3_stmt* st = statement_[s];
    const int result = sqlite3_step(st);
    if (row) {
      if (result != SQLITE_ROW) die(name(), kStatements[s], result);
      // Asking for a blob makes SQLite turn INTEGER and REAL values into text, so that conversion
      // is part of the query's work.
      for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_blob(st, c);
    } else if (result != SQLITE_DONE) {
      die(name(), kStatements[s], result);
    }
    // A query stops at its first row and would keep its read transaction open; the reset ends it
    // and lets the statement be bound again.
    sqlite3_reset(st);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_[STATEMENTS] = {};
};

}  // namespace

Program* new_sqlite() { return new Sqlite; }

}  // namespace records_bench
