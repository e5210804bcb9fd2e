// The record-layer benchmark's three programs behind one shape: the engine (record
// operations and the key index), the floor (the system calls the on-disk design needs, no
// tree logic) and SQLite (one table, one index). Each does the same logical work on its own
// files in one directory.
#pragma once
#include <cstdint>
#include <string>

namespace records_bench {

constexpr int kCodeLength = 6;       // the key: a 6-byte code
constexpr int kRecordLength = 48;    // the data record, record 0 the header
constexpr int kMaxKeys = 128;        // keys of an index node
constexpr int kKeyLength = kCodeLength + 4;
constexpr int kNodeSize = 2 + 4 + kMaxKeys * (kKeyLength + 4);

// The code of the ith record added: a bijection of 0..999,999 onto 6 digits, so that keys
// arrive in scattered order.
std::string code_of(int32_t ordinal);

// What the floor takes from the engine's index: the same tree shape.
struct TreeShape {
  int height = 0;
  int32_t root = 0;
  int32_t nodes_in_use = 0;
};

class Program {
 public:
  virtual ~Program() = default;
  virtual const char* name() const = 0;
  // Makes empty files for `capacity` records in `directory` (ending in '/') and opens them.
  virtual void create(const std::string& directory, int32_t capacity) = 0;
  // Opens the files create made (another process of the same run).
  virtual void open(const std::string& directory) = 0;
  virtual void close() = 0;
  // The ordinal's record goes in with its code (records are numbered from 1 as added).
  virtual void add(int32_t ordinal) = 0;
  // Finds the ordinal's record by its code and reads it.
  virtual void search(int32_t ordinal) = 0;
  // Reads a record by number without waiting.
  virtual void read(int32_t record) = 0;
  // Gives the record a new code: locked, read, written with its key renewed, unlocked.
  virtual void change_key(int32_t record, const std::string& code) = 0;
  // Deletes the record (locked first) and its key.
  virtual void remove(int32_t record) = 0;
  // The engine's index shape, or the shape the floor should follow.
  virtual TreeShape tree() const { return {}; }
  virtual void follow(const TreeShape&) {}
};

Program* new_engine();
Program* new_floor();
Program* new_sqlite();

// Ends the run with a message when a step of a program failed.
[[noreturn]] void die(const char* program, const char* step, long detail);

}  // namespace records_bench
