// The floor of the record-layer benchmark: for each operation exactly the system calls the
// on-disk design needs, over files of the engine's layout, with no tree logic. A data-file
// transfer inside a region the program holds locked goes unguarded; every other one is
// guarded for its length by a read lock on a second open file description (lock, transfer,
// unlock), as the mandatory-lock rule asks. An index file is locked only at its header, so
// its nodes are read and written unguarded. The design is crash-safe: a change or delete of
// the data file marks its header before the first write and writes it unmarked after the
// last, with the header lock held throughout; an add on a busy file (a wait for the header
// now or in the last 100 ms, as the engine judges it) names its slot in its process's entry
// of the page beside the file before the header counts the record, lets the header go before
// it enters the key and clears the entry after; every header take reads the page's entries;
// an index update that writes two nodes marks the index
// damaged first and clears the mark with the header write at its end. The index descent
// reads the root and then nodes picked by hash among those in use, as many as the engine's
// height, and writes back the leaf; splits, merges and rotations are left out. A header
// another station holds is waited for as the engine waits (several stations adding at once).
//
//   add      lock header, read header and entries, read the slot's free mark, lock slot,
//            write the marked header, write the record, index insert, write header, unlock
//            header, unlock slot                                          11 + index
//            after a wait: ..., write the record, write the entry, write header, unlock
//            header, index insert, clear the entry, unlock slot          13 + index
//   index    lock header, read header, per level a read, (update: write the leaf), unlock
//            header                                                  3 + height (+ 1)
//   replace  a key moved in one index update: lock header, read header, both descents,
//            the damaged mark, both leaves, the header, unlock       6 + 2 x height
//   search   index search, guarded read of the record
//   read     guarded read: lock, read, unlock                                3
//   change   lock record, read it, lock header, read header and entries, write the marked header,
//            index replace, write the record, write header, unlock header, unlock record
//   delete   lock record, read it, lock header, read header and entries, write the marked header,
//            index delete, write the free mark, unlock record, write header, unlock header
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "bench/records_bench.h"

namespace records_bench {
namespace {

// Data header (host order): next free slot, records in use, capacity. Index header: the
// tree shape the descent follows.
constexpr int kDataHeaderBytes = 16;
constexpr int kIndexHeaderBytes = 32;
struct DataHeader {
  int32_t next_free, in_use, capacity, last_used;
};

class Floor : public Program {
 public:
  const char* name() const override { return "floor"; }

  void create(const std::string& directory, int32_t capacity) override {
    const int32_t nodes = capacity / (kMaxKeys / 2) * 2 + 16;
    fill(directory + "FLOOR.DAT", int64_t{capacity + 1} * kRecordLength);
    fill(directory + "FLOOR.IDX", int64_t{nodes + 1} * kNodeSize);
    open(directory);
    DataHeader header{1, 0, capacity, 0};
    put(data_, &header, kDataHeaderBytes, 0);
  }

  void open(const std::string& directory) override {
    data_ = ::open((directory + "FLOOR.DAT").c_str(), O_RDWR | O_CLOEXEC);
    guard_ = ::open((directory + "FLOOR.DAT").c_str(), O_RDWR | O_CLOEXEC);
    index_ = ::open((directory + "FLOOR.IDX").c_str(), O_RDWR | O_CLOEXEC);
    if (data_ < 0 || guard_ < 0 || index_ < 0) die(name(), "open", 0);
    side_fd_ = ::open((directory + "FLOOR.DAT.ADDS").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (side_fd_ < 0 || posix_fallocate(side_fd_, 0, kSideBytes) != 0) die(name(), "side page", 0);
    // The first entry free for this process: the one whose lock it gets.
    for (own_ = 1; own_ < kSideEntries; ++own_) {
      struct flock range = range_of(F_WRLCK, own_ * kSideEntryBytes, 1);
      if (fcntl(side_fd_, F_OFD_SETLK, &range) == 0) break;
    }
    if (own_ == kSideEntries) die(name(), "side page", own_);
    uint32_t taken = 0;
    get(side_fd_, &taken, sizeof taken, 0);
    if (taken < static_cast<uint32_t>(own_ + 1)) {
      taken = static_cast<uint32_t>(own_ + 1);
      put(side_fd_, &taken, sizeof taken, 0);
    }
    uint8_t header[kIndexHeaderBytes];
    get(index_, header, sizeof header, 0);
    std::memcpy(&shape_, header, sizeof shape_);
  }

  void close() override {
    ::close(side_fd_);
    ::close(data_);
    ::close(guard_);
    ::close(index_);
  }

  void add(int32_t ordinal) override {
    DataHeader header;
    // A wait for the header now or a moment ago (as the engine judges a busy file).
    if (take_data_header(&header)) last_wait_ = Clock::now();
    const bool waited = last_wait_.time_since_epoch().count() != 0 && Clock::now() - last_wait_ < std::chrono::milliseconds(100);
    const int32_t slot = header.next_free;
    const int64_t at = int64_t{slot} * kRecordLength;
    get(data_, buffer_, 6, at);
    lock(data_, F_WRLCK, at, kRecordLength);
    put_marked(header);
    std::memset(buffer_, 'a', kRecordLength);
    put(data_, buffer_, kRecordLength, at);
    if (waited) note(slot);
    if (!waited) index(ordinal, true);
    header.next_free = slot + 1;
    header.in_use += 1;
    header.last_used = slot;
    put(data_, &header, kDataHeaderBytes, 0);
    lock(data_, F_UNLCK, 0, kRecordLength);
    if (waited) {
      index(ordinal, true);
      note(0);
    }
    lock(data_, F_UNLCK, at, kRecordLength);
  }

  void search(int32_t ordinal) override {
    index(ordinal, false);
    read(ordinal + 1);
  }

  void read(int32_t record) override {
    const int64_t at = int64_t{record} * kRecordLength;
    lock(guard_, F_RDLCK, at, kRecordLength);
    get(data_, buffer_, kRecordLength, at);
    lock(guard_, F_UNLCK, at, kRecordLength);
  }

  void change_key(int32_t record, const std::string& code) override {
    const int64_t at = int64_t{record} * kRecordLength;
    DataHeader header;
    lock(data_, F_WRLCK, at, kRecordLength);
    get(data_, buffer_, kRecordLength, at);
    std::memcpy(buffer_, code.data(), kCodeLength);
    take_data_header(&header);
    put_marked(header);
    replace_key(record);
    put(data_, buffer_, kRecordLength, at);
    put(data_, &header, kDataHeaderBytes, 0);
    lock(data_, F_UNLCK, 0, kRecordLength);
    lock(data_, F_UNLCK, at, kRecordLength);
  }

  void remove(int32_t record) override {
    const int64_t at = int64_t{record} * kRecordLength;
    DataHeader header;
    lock(data_, F_WRLCK, at, kRecordLength);
    get(data_, buffer_, kRecordLength, at);
    take_data_header(&header);
    put_marked(header);
    index(record, true);
    std::memset(buffer_, 0xFF, kRecordLength);
    put(data_, buffer_, kRecordLength, at);
    lock(data_, F_UNLCK, at, kRecordLength);
    header.in_use -= 1;
    put(data_, &header, kDataHeaderBytes, 0);
    lock(data_, F_UNLCK, 0, kRecordLength);
  }

  void follow(const TreeShape& shape) override {
    uint8_t header[kIndexHeaderBytes] = {};
    std::memcpy(header, &shape, sizeof shape);
    put(index_, header, sizeof header, 0);
    shape_ = shape;
  }

 private:
  // A file of `size` bytes of 255, written 4 KiB at a time.
  void fill(const std::string& path, int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die(name(), "create", 0);
    uint8_t block[4096];
    std::memset(block, 0xFF, sizeof block);
    for (int64_t at = 0; at < size; at += sizeof block) {
      const auto n = static_cast<size_t>(size - at < 4096 ? size - at : 4096);
      if (write(fd, block, n) != static_cast<ssize_t>(n)) die(name(), "create", at);
    }
    ::close(fd);
  }

  static struct flock range_of(short type, int64_t at, int64_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = at;
    range.l_len = length;
    return range;
  }

  void lock(int fd, short type, int64_t at, int64_t length) {
    struct flock range = range_of(type, at, length);
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) die(name(), "lock", at);
  }

  // A header lock, waited for as the engine waits for one another station holds: tried
  // again after naps of 2 us (with the engine's exact timers) for 300 us, then with the
  // processor yielded between attempts, until it is granted. Gives whether it waited.
  bool lock_header(int fd, int64_t length) {
    static const bool exact = prctl(PR_SET_TIMERSLACK, 1UL) == 0;
    (void)exact;
    struct flock range = range_of(F_WRLCK, 0, length);
    int64_t first = 0;
    while (fcntl(fd, F_OFD_SETLK, &range) != 0) {
      if (errno != EAGAIN && errno != EACCES) die(name(), "lock", 0);
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      const int64_t now_ns = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
      if (first == 0) first = now_ns;
      if (now_ns - first < 300'000) {
        struct timespec nap {0, 2000};
        nanosleep(&nap, nullptr);
      } else {
        sched_yield();
      }
      range = range_of(F_WRLCK, 0, length);
    }
    return first != 0;
  }

  void get(int fd, void* buffer, size_t length, int64_t at) {
    if (pread(fd, buffer, length, at) != static_cast<ssize_t>(length)) die(name(), "read", at);
  }

  void put(int fd, const void* buffer, size_t length, int64_t at) {
    if (pwrite(fd, buffer, length, at) != static_cast<ssize_t>(length)) die(name(), "write", at);
  }

  // The data header locked and read, with the entries of the page beside the file (the
  // floor's processes never leave an add to settle). Gives whether the lock was waited for.
  bool take_data_header(DataHeader* header) {
    const bool waited = lock_header(data_, kRecordLength);
    get(data_, header, kDataHeaderBytes, 0);
    get(side_fd_, side_, sizeof side_, 0);
    return waited;
  }

  // The add's entry: the slot of the add under way, 0 when done.
  void note(int32_t slot) {
    uint8_t entry[kSideEntryBytes] = {};
    std::memcpy(entry + 8, &slot, sizeof slot);
    put(side_fd_, entry, sizeof entry, own_ * kSideEntryBytes);
  }

  // The data header marked with the operation under way, before its first change.
  void put_marked(const DataHeader& header) {
    DataHeader marked = header;
    marked.next_free = -marked.next_free;
    put(data_, &marked, kDataHeaderBytes, 0);
  }

  // The node a descent from `seed` reaches at `level`.
  int64_t node_at(int32_t seed, int level) const {
    const uint32_t mixed = static_cast<uint32_t>(seed) * 2654435761u + static_cast<uint32_t>(level);
    const int32_t node = level == 0 ? shape_.root : 1 + static_cast<int32_t>(mixed % static_cast<uint32_t>(shape_.nodes_in_use));
    return int64_t{node} * kNodeSize;
  }

  // One index operation under the header lock: the descent, and for an update the leaf
  // written back.
  void index(int32_t seed, bool update) {
    lock_header(index_, kNodeSize);
    get(index_, node_, kIndexHeaderBytes, 0);
    int64_t at = 0;
    for (int level = 0; level < shape_.height; ++level) get(index_, node_, kNodeSize, at = node_at(seed, level));
    if (update && at > 0) put(index_, node_, kNodeSize, at);
    lock(index_, F_UNLCK, 0, kNodeSize);
  }

  // A key moved from one leaf to another in one update: both descents, the damaged mark,
  // both leaves, the header that clears the mark.
  void replace_key(int32_t seed) {
    uint8_t header[kIndexHeaderBytes];
    lock_header(index_, kNodeSize);
    get(index_, header, kIndexHeaderBytes, 0);
    int64_t from = 0, to = 0;
    for (int level = 0; level < shape_.height; ++level) get(index_, node_, kNodeSize, from = node_at(seed, level));
    for (int level = 1; level < shape_.height; ++level) get(index_, node_, kNodeSize, to = node_at(seed + 1, level));
    const uint8_t damaged = 'Y';   // beyond the shape the floor keeps in its header
    put(index_, &damaged, 1, 28);
    if (from > 0) put(index_, node_, kNodeSize, from);
    if (to > 0) put(index_, node_, kNodeSize, to);
    put(index_, header, kIndexHeaderBytes, 0);
    lock(index_, F_UNLCK, 0, kNodeSize);
  }

  static constexpr int kSideBytes = 4096;
  static constexpr int kSideEntryBytes = 32;   // entry 0 holds the count of entries taken
  static constexpr int kSideEntries = kSideBytes / kSideEntryBytes;
  int data_ = -1;
  int guard_ = -1;   // the data file's second open file description, for the guards
  int side_fd_ = -1;
  int own_ = 0;
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_wait_{};
  uint8_t side_[kSideEntryBytes * 9];   // the count and the first 8 entries, read as the engine reads them
  int index_ = -1;
  TreeShape shape_;
  uint8_t buffer_[kRecordLength];
  uint8_t node_[kNodeSize];
};

}  // namespace

Program* new_floor() { return new Floor; }

}  // namespace records_bench
