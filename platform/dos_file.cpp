// The DOS handle table and the file calls behind it: open, create, delete, read, write,
// seek and region locks, with the sharing and mandatory-lock rules of DOS built from OFD
// locks (the invariants are listed in dos_file.h).
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/host_io.h"
#include "platform/inlining.h"
#include "platform/printer.h"

namespace platform {
namespace {

enum class Kind : uint8_t {
  free,
  console,          // 0, 1, 2: the process's standard descriptors
  aux,              // 3: the auxiliary device, a sink that reads as empty
  printer_pending,  // 4 before its first write: PRN is connected then
  file,             // a data file: positioned transfers under the lock rules
  stream,           // a device, an output file or a pipe: plain write
};

// The regions a handle holds write-locked, merged and split as the system merges and splits
// its locks. The set names exactly what the handle holds: a lock or unlock it could not
// record is refused before the system sees it (can_lock, can_unlock).
class HeldRegions {
 public:
  // True when [offset, offset + length) lies wholly inside one held region.
  bool covers(int64_t offset, int64_t length) const {
    for (int i = 0; i < count_; ++i)
      if (start_[i] <= offset && offset + length <= end_[i]) return true;
    return false;
  }
  // A new region needs a place unless it joins one held (overlapping or adjacent).
  bool can_lock(int64_t offset, int64_t length) const {
    if (count_ < kMost) return true;
    for (int i = 0; i < count_; ++i)
      if (start_[i] <= offset + length && offset <= end_[i]) return true;
    return false;
  }
  // Unlocking the inside of a region leaves two pieces, which need a place more.
  bool can_unlock(int64_t offset, int64_t length) const {
    if (count_ < kMost) return true;
    for (int i = 0; i < count_; ++i)
      if (start_[i] < offset && offset + length < end_[i]) return false;
    return true;
  }
  void add(int64_t offset, int64_t length) {
    int64_t start = offset;
    int64_t end = offset + length;
    for (int i = 0; i < count_;) {
      if (start_[i] <= end && start <= end_[i]) {   // overlapping or adjacent: one lock
        if (start_[i] < start) start = start_[i];
        if (end_[i] > end) end = end_[i];
        drop(i);
      } else {
        ++i;
      }
    }
    keep(start, end);
  }
  void remove(int64_t offset, int64_t length) {
    const int64_t start = offset;
    const int64_t end = offset + length;
    for (int i = 0; i < count_;) {
      if (start_[i] >= end || end_[i] <= start) {
        ++i;
        continue;
      }
      const int64_t left = start_[i];
      const int64_t right = end_[i];
      drop(i);
      if (left < start) keep(left, start);
      if (right > end) keep(end, right);
      // The pieces kept lie outside the range: meeting them again changes nothing.
    }
  }
  // Calls each(start, end) for every piece of [offset, offset + length) that no held region
  // covers, in order; stops at the first call that gives non-zero and gives that.
  template <class Each>
  int each_gap(int64_t offset, int64_t length, Each each) const {
    int64_t at = offset;
    const int64_t end = offset + length;
    while (at < end) {
      int64_t next = end;   // where the gap from `at` ends: the next held region's start
      bool inside = false;
      for (int i = 0; i < count_ && !inside; ++i) {
        if (start_[i] <= at && at < end_[i]) {
          at = end_[i];
          inside = true;
        } else if (start_[i] > at && start_[i] < next) {
          next = start_[i];
        }
      }
      if (inside) continue;
      if (int result = each(at, next)) return result;
      at = next;
    }
    return 0;
  }
  void clear() { count_ = 0; }

 private:
  static constexpr int kMost = 64;
  void drop(int i) {
    --count_;
    start_[i] = start_[count_];
    end_[i] = end_[count_];
  }
  void keep(int64_t start, int64_t end) {
    start_[count_] = start;
    end_[count_] = end;
    ++count_;
  }
  int count_ = 0;
  int64_t start_[kMost] = {};
  int64_t end_[kMost] = {};
};

struct Handle {
  Kind kind = Kind::free;
  int fd = -1;
  int64_t position = 0;
  int child_pid = -1;
  HeldRegions held;
  // A second open file description of the same file, opened at the first guarded transfer,
  // whose locks guard transfers without touching the handle's own; -1 until then.
  int guard_fd = -1;
  // Opened deny-all: no other open file of it can exist, so neither its transfers nor its
  // locks can meet another's lock, and they go without guard or lock call.
  bool alone = false;
  // The area of the file that every lock on it lies in, as declared by dos_confine_locks
  // (empty: no lock anywhere); nothing declared while `confined` is false.
  bool confined = false;
  int64_t locks_start = 0;
  int64_t locks_end = 0;
  bool outside_lock_area(int64_t offset, int64_t length) const {
    return confined && (offset + length <= locks_start || offset >= locks_end);
  }
  // A data file's name as the file system sees it, and its side page once opened.
  std::string path;
  int side_fd = -1;
  int side_entry = -1;
  uint64_t identity = 0;   // of the file, known from the first dos_file_identity
};

Handle handle_for(Kind kind, int fd, int child_pid) {
  Handle h;
  h.kind = kind;
  h.fd = fd;
  h.child_pid = child_pid;
  return h;
}

struct HandleTable {
  Handle slot[kHandleCount];
  HandleTable() { reset(); }
  void reset() {
    for (int h = 0; h < kHandleCount; ++h) slot[h] = Handle{};
    for (int h = 0; h < 3; ++h) slot[h] = handle_for(Kind::console, h, -1);
    slot[kAuxHandle].kind = Kind::aux;
    slot[kPrinterHandle].kind = Kind::printer_pending;
  }
};
HandleTable handles;

QPAY_INLINE Handle* handle_of(int16_t handle) {
  if (handle < 0 || handle >= kHandleCount || handles.slot[handle].kind == Kind::free) {
    fail(EBADF);
    return nullptr;
  }
  return &handles.slot[handle];
}

int16_t lowest_free_handle() {
  for (int16_t h = 0; h < kHandleCount; ++h)
    if (handles.slot[h].kind == Kind::free) return h;
  return -1;
}

int16_t take_handle(Kind kind, int fd, int child_pid, bool alone = false, std::string path = {}) {
  int16_t h = lowest_free_handle();
  handles.slot[h] = handle_for(kind, fd, child_pid);
  handles.slot[h].alone = alone;
  handles.slot[h].path = std::move(path);
  return h;
}

std::string side_page_name(const std::string& path) { return path + ".ADDS"; }

// Closes the handle's side page, which drops the page's locks.
void drop_side_page(Handle& h) {
  if (h.side_fd >= 0) close(h.side_fd);
  h.side_fd = -1;
  h.side_entry = -1;
}

struct flock range_lock(short type, int64_t offset, int64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  lock.l_pid = 0;
  return lock;
}

// Takes the sharing lock on the sentinel byte. Gives 0, or -1 with EACCES on a conflict.
int take_sharing_lock(int fd, Share share) {
  struct flock lock = range_lock(share == Share::deny_all ? F_WRLCK : F_RDLCK, kSentinel, 1);
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return fail(EACCES, kDosAccessDenied);
  return fail(errno);
}

// Opens read/write under the sharing mode. Gives the descriptor or -1 (error kept).
int open_shared(const std::string& path, int extra_flags, Share share) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | extra_flags, 0666);
  if (fd < 0) return fail(errno);
  if (take_sharing_lock(fd, share) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sets an OFD lock over the range without waiting for another station's lock. A write
// lock meeting only read locks tries again for a moment (unless `once`): over a record a
// read lock is always another station's read guard, released when its transfer ends.
// Gives 0, or -1 with EACCES (DOS error 33) when another open file holds the range.
QPAY_INLINE int set_lock(int fd, short type, int64_t offset, int64_t length, bool once = false) {
  constexpr int64_t kGuardWaitNs = 200'000;
  int64_t deadline = 0;
  for (;;) {
    struct flock lock = range_lock(type, offset, length);
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return fail(errno);
    if (type != F_WRLCK || once) return fail(EACCES, kDosLockViolation);
    struct flock seen = range_lock(F_WRLCK, offset, length);
    if (fcntl(fd, F_OFD_GETLK, &seen) != 0) return fail(errno);
    if (seen.l_type == F_WRLCK) return fail(EACCES, kDosLockViolation);
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    const int64_t now_ns = int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
    if (deadline == 0) deadline = now_ns + kGuardWaitNs;
    if (now_ns > deadline) return fail(EACCES, kDosLockViolation);
    sched_yield();
  }
}

// A transfer over [offset, offset + length) that the handle's own locks do not cover, nor
// the area outside the file's declared lock area, is guarded: the pieces the handle does
// not hold are locked on its guard description for the length of the transfer (read locks
// for a read, write locks for a write), so no station takes a lock there meanwhile, and a
// range another station holds is refused (EACCES) before anything moves.
QPAY_INLINE bool needs_guard(const Handle& h, int64_t offset, int64_t length) {
  // The area is asked first: it spares the walk of the held regions for the transfers of a
  // file whose locks lie in its header (an index's nodes).
  return !h.alone && !h.outside_lock_area(offset, length) && !h.held.covers(offset, length);
}

QPAY_INLINE void release_guard(Handle& h, int64_t offset, int64_t length) {
  struct flock lock = range_lock(F_UNLCK, offset, length);
  fcntl(h.guard_fd, F_OFD_SETLK, &lock);
}

// Gives 0 with the guard taken, or -1 with nothing taken.
int take_guard(Handle& h, short type, int64_t offset, int64_t length) {
  if (h.guard_fd < 0) {
    char own[32];
    snprintf(own, sizeof own, "/proc/self/fd/%d", h.fd);
    h.guard_fd = open(own, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (h.guard_fd < 0) return fail(errno);
  }
  const int result = h.held.each_gap(offset, length, [&](int64_t start, int64_t end) {
    return set_lock(h.guard_fd, type, start, end - start);
  });
  if (result != 0) release_guard(h, offset, length);
  return result;
}

// pread or pwrite of a data file at the handle's position under the guard it needs. A write
// the system took only in part goes on with the rest, so that its reason (EFBIG beyond the
// file-size limit, ENOSPC) is what the caller learns. Gives the bytes moved or -1 (error
// kept).
QPAY_INLINE int32_t guarded_transfer(Handle& h, void* buffer, uint32_t length, bool write, bool guard) {
  const short type = write ? F_WRLCK : F_RDLCK;
  guard = guard && needs_guard(h, h.position, length);
  if (guard && take_guard(h, type, h.position, length) != 0) return -1;
  ssize_t n;
  uint32_t done = 0;
  if (write) {
    const auto* bytes = static_cast<const char*>(buffer);
    while ((n = pwrite(h.fd, bytes + done, length - done, h.position + done)) > 0 && (done += static_cast<uint32_t>(n)) < length) {
    }
  } else if ((n = pread(h.fd, buffer, length, h.position)) > 0) {
    done = static_cast<uint32_t>(n);
  }
  const int error = errno;
  if (guard) release_guard(h, h.position, length);
  h.position += done;
  if (n < 0) return fail(error);
  return static_cast<int32_t>(done);
}

int16_t no_handle_left() { return static_cast<int16_t>(fail(EMFILE, kDosTooManyOpenFiles)); }

void wait_child(int pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int16_t dos_create(const char* name) {
  int injected;
  if (fault_due(Fault::create, &injected)) return static_cast<int16_t>(fail(injected));
  if (lowest_free_handle() < 0) return no_handle_left();
  std::string path = host_file_name(name);
  int fd = open_shared(path, O_CREAT, Share::deny_all);
  if (fd < 0) return -1;
  if (ftruncate(fd, 0) != 0) {
    fail(errno);
    close(fd);
    return -1;
  }
  // A new file starts without adds under way: an old file's page must not speak for it.
  unlink(side_page_name(path).c_str());
  return take_handle(Kind::file, fd, -1, true, std::move(path));
}

int16_t dos_open(const char* name, Share share) {
  int injected;
  if (fault_due(Fault::open, &injected)) return static_cast<int16_t>(fail(injected));
  if (lowest_free_handle() < 0) return no_handle_left();
  std::string path = host_file_name(name);
  int fd = open_shared(path, 0, share);
  if (fd < 0) return -1;
  return take_handle(Kind::file, fd, -1, share == Share::deny_all, std::move(path));
}

int16_t dos_open_device(const char* path) {
  int injected;
  if (fault_due(Fault::open, &injected)) return static_cast<int16_t>(fail(injected));
  if (lowest_free_handle() < 0) return no_handle_left();
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return static_cast<int16_t>(fail(errno));
  return take_handle(Kind::stream, fd, -1);
}

int16_t dos_attach(int fd, int child_pid) {
  if (lowest_free_handle() < 0) return no_handle_left();
  return take_handle(Kind::stream, fd, child_pid);
}

int16_t dos_close(int16_t handle) {
  Handle* h = handle_of(handle);
  if (h == nullptr) return -1;
  int injected;
  if (fault_due(Fault::close, &injected)) return static_cast<int16_t>(fail(injected));
  Handle closing = *h;
  *h = Handle{};
  // The standard descriptors stay with the process: the console keeps using them.
  if (closing.kind == Kind::console || closing.fd < 0) return 0;
  if (closing.guard_fd >= 0) close(closing.guard_fd);
  drop_side_page(closing);
  int result = close(closing.fd) == 0 ? 0 : fail(errno);
  if (closing.child_pid > 0) wait_child(closing.child_pid);
  return static_cast<int16_t>(result);
}

int16_t dos_delete(const char* name) {
  int injected;
  if (fault_due(Fault::remove, &injected)) return static_cast<int16_t>(fail(injected));
  std::string path = host_file_name(name);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A file this station may not write cannot carry locks taken through this layer;
    // the file system decides whether it may go.
    if (errno != EACCES && errno != EROFS) return static_cast<int16_t>(fail(errno));
    return static_cast<int16_t>(unlink(path.c_str()) == 0 ? 0 : fail(errno));
  }
  int result = take_sharing_lock(fd, Share::deny_all);
  if (result == 0 && unlink(path.c_str()) != 0) result = fail(errno);
  if (result == 0) unlink(side_page_name(path).c_str());
  close(fd);
  return static_cast<int16_t>(result);
}

namespace {

QPAY_INLINE int32_t read_from(Handle& h, void* buffer, uint32_t length, bool checked) {
  int injected;
  if (fault_due(Fault::read, &injected)) return fail(injected);
  if (length == 0) return 0;
  switch (h.kind) {
    case Kind::file: return guarded_transfer(h, buffer, length, false, checked);
    case Kind::console:
    case Kind::stream: {
      ssize_t n;
      do n = read(h.fd, buffer, length);
      while (n < 0 && errno == EINTR);
      return n < 0 ? fail(errno) : static_cast<int32_t>(n);
    }
    case Kind::aux: return 0;
    default: return fail(EBADF);
  }
}

QPAY_INLINE int32_t write_to(Handle& h, const void* buffer, uint32_t length) {
  int injected;
  if (fault_due(Fault::write, &injected)) return fail(injected);
  if (length == 0) return 0;
  if (h.kind == Kind::printer_pending) {
    int child_pid = -1;
    int fd = printer_connect("PRN", &child_pid);
    if (fd < 0) return -1;
    h = handle_for(Kind::stream, fd, child_pid);
  }
  switch (h.kind) {
    case Kind::file: return guarded_transfer(h, const_cast<void*>(buffer), length, true, true);
    case Kind::console:
    case Kind::stream: {
      size_t n = write_fully(h.fd, static_cast<const char*>(buffer), length);
      return n == 0 ? fail(errno) : static_cast<int32_t>(n);
    }
    case Kind::aux: return static_cast<int32_t>(length);
    default: return fail(EBADF);
  }
}

// The seek of dos_seek on a handle found: gives the new position or -1.
QPAY_INLINE int64_t seek_in(Handle& h, int64_t offset, int whence) {
  int injected;
  if (fault_due(Fault::seek, &injected)) return fail(injected);
  if (h.kind != Kind::file) return 0;  // devices have no position, as on DOS
  int64_t base = 0;
  if (whence == 1) {
    base = h.position;
  } else if (whence == 2) {
    struct stat st;
    if (fstat(h.fd, &st) != 0) return fail(errno);
    base = st.st_size;
  } else if (whence != 0) {
    return fail(EINVAL);
  }
  if (base + offset < 0) return fail(EINVAL);
  h.position = base + offset;
  return h.position;
}

}  // namespace

QPAY_INLINE_ACROSS_BEGIN

QPAY_INLINE_ACROSS int32_t dos_read(int16_t handle, void* buffer, uint32_t length) {
  Handle* h = handle_of(handle);
  return h == nullptr ? -1 : read_from(*h, buffer, length, true);
}

QPAY_INLINE_ACROSS int32_t dos_peek(int16_t handle, void* buffer, uint32_t length) {
  Handle* h = handle_of(handle);
  return h == nullptr ? -1 : read_from(*h, buffer, length, false);
}

QPAY_INLINE_ACROSS int32_t dos_write(int16_t handle, const void* buffer, uint32_t length) {
  Handle* h = handle_of(handle);
  return h == nullptr ? -1 : write_to(*h, buffer, length);
}

int64_t dos_seek(int16_t handle, int64_t offset, int whence) {
  Handle* h = handle_of(handle);
  return h == nullptr ? -1 : seek_in(*h, offset, whence);
}

QPAY_INLINE_ACROSS int32_t dos_read_at(int16_t handle, int64_t offset, void* buffer, uint32_t length, bool checked) {
  Handle* h = handle_of(handle);
  if (h == nullptr || seek_in(*h, offset, 0) < 0) return -1;
  return read_from(*h, buffer, length, checked);
}

QPAY_INLINE_ACROSS int32_t dos_write_at(int16_t handle, int64_t offset, const void* buffer, uint32_t length) {
  Handle* h = handle_of(handle);
  if (h == nullptr || seek_in(*h, offset, 0) < 0) return -1;
  return write_to(*h, buffer, length);
}

QPAY_INLINE_ACROSS_END

static QPAY_INLINE int16_t set_region_lock(int16_t handle, int64_t offset, int64_t length, short type, bool once = false) {
  Handle* h = handle_of(handle);
  if (h == nullptr) return -1;
  int injected;
  if (fault_due(type == F_UNLCK ? Fault::unlock : Fault::lock, &injected)) return static_cast<int16_t>(fail(injected));
  if (h->kind != Kind::file) return static_cast<int16_t>(fail(EINVAL, kDosInvalidFunction));
  // A length of 0 would reach to the end of the file and beyond; it locks nothing.
  if (length <= 0) return 0;
  // The held set must be able to follow, or transfers would guard against the handle's own
  // locks: a change it has no room for is refused like a full sharing buffer.
  const bool unlock = type == F_UNLCK;
  if (unlock ? !h->held.can_unlock(offset, length) : !h->held.can_lock(offset, length))
    return static_cast<int16_t>(fail(EDEADLK, kDosSharingBufferExceeded));
  if (unlock) {
    // Forgotten first, so that even a failed unlock leaves no region counted held.
    h->held.remove(offset, length);
    struct flock lock = range_lock(F_UNLCK, offset, length);
    return static_cast<int16_t>(h->alone || fcntl(h->fd, F_OFD_SETLK, &lock) == 0 ? 0 : fail(errno));
  }
  // A lock of this handle outside the declared area shows the declaration wrong: it ends.
  if (h->outside_lock_area(offset, length)) h->confined = false;
  if (!h->alone && set_lock(h->fd, F_WRLCK, offset, length, once) != 0) return -1;
  h->held.add(offset, length);
  return 0;
}

int16_t dos_confine_locks(int16_t handle, int64_t offset, int64_t length) {
  Handle* h = handle_of(handle);
  if (h == nullptr) return -1;
  if (h->kind != Kind::file || offset < 0 || length < 0) return static_cast<int16_t>(fail(EINVAL, kDosInvalidFunction));
  h->confined = true;
  h->locks_start = offset;
  h->locks_end = offset + length;
  return 0;
}

QPAY_INLINE_ACROSS_BEGIN

QPAY_INLINE_ACROSS int16_t dos_lock(int16_t handle, int64_t offset, int64_t length) {
  return set_region_lock(handle, offset, length, F_WRLCK);
}

QPAY_INLINE_ACROSS int16_t dos_unlock(int16_t handle, int64_t offset, int64_t length) {
  return set_region_lock(handle, offset, length, F_UNLCK);
}

QPAY_INLINE_ACROSS int16_t dos_try_lock(int16_t handle, int64_t offset, int64_t length) {
  return set_region_lock(handle, offset, length, F_WRLCK, true);
}

QPAY_INLINE_ACROSS_END

bool dos_handle_open(int16_t handle) {
  return handle >= 0 && handle < kHandleCount && handles.slot[handle].kind != Kind::free;
}

int dos_host_fd(int16_t handle) {
  return dos_handle_open(handle) ? handles.slot[handle].fd : -1;
}

namespace {

// File systems whose files other hosts share: a side page there is transferred directly
// (O_DIRECT), past this host's cache, so that every host reads what another just wrote.
bool shared_between_hosts(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0x6969:        // NFS
    case 0x517B:        // SMB
    case 0xFF534D42:    // CIFS
    case 0xFE534D42:    // SMB2
    case 0x00C36400:    // Ceph
    case 0x01021997:    // 9P
    case 0x01161970:    // GFS2
    case 0x7461636F:    // OCFS2
    case 0x0BD00BD0:    // Lustre
    case 0x65735546:    // FUSE (GlusterFS and others)
      return true;
    default:
      return false;
  }
}

}  // namespace

int16_t dos_side_open(int16_t handle, uint32_t length) {
  Handle* h = handle_of(handle);
  if (h == nullptr) return -1;
  if (h->kind != Kind::file || h->path.empty() || length == 0) return static_cast<int16_t>(fail(EINVAL));
  if (h->side_fd >= 0) return 0;
  int injected;
  if (fault_due(Fault::open, &injected)) return static_cast<int16_t>(fail(injected));
  const std::string name = side_page_name(h->path);
  int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return static_cast<int16_t>(fail(errno));
  // A page just created takes the data file's permissions, so that every user who may change
  // the file may open its page, whatever this user's umask.
  struct stat side {}, data {};
  if (fstat(fd, &side) == 0 && side.st_size == 0 && fstat(h->fd, &data) == 0) fchmod(fd, data.st_mode & 07777);
  if (shared_between_hosts(fd)) {
    const int direct = open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_DIRECT);
    if (direct >= 0) {
      close(fd);
      fd = direct;
    }
  }
  // The blocks are allocated once, so that no later write of the page can meet a full disk.
  int error = 0;
  if (fault_due(Fault::write, &injected)) {
    error = injected;
  } else if (side.st_size < static_cast<off_t>(length)) {
    error = posix_fallocate(fd, 0, length);
  }
  if (error != 0) {
    close(fd);
    return static_cast<int16_t>(fail(error));
  }
  h->side_fd = fd;
  return 0;
}

namespace {

int32_t side_transfer(int16_t handle, uint32_t offset, void* buffer, uint32_t length, bool write) {
  Handle* h = handle_of(handle);
  if (h == nullptr) return -1;
  if (h->side_fd < 0) return fail(EINVAL);
  int injected;
  if (fault_due(write ? Fault::write : Fault::read, &injected)) return fail(injected);
  const ssize_t n = write ? pwrite(h->side_fd, buffer, length, offset) : pread(h->side_fd, buffer, length, offset);
  return n < 0 ? fail(errno) : static_cast<int32_t>(n);
}

}  // namespace

int32_t dos_side_read(int16_t handle, uint32_t offset, void* buffer, uint32_t length) {
  return side_transfer(handle, offset, buffer, length, false);
}

int32_t dos_side_write(int16_t handle, uint32_t offset, const void* buffer, uint32_t length) {
  return side_transfer(handle, offset, const_cast<void*>(buffer), length, true);
}

namespace {

int16_t side_lock(int16_t handle, uint32_t offset, short type) {
  Handle* h = handle_of(handle);
  if (h == nullptr) return -1;
  if (h->side_fd < 0) return static_cast<int16_t>(fail(EINVAL));
  int injected;
  if (fault_due(type == F_UNLCK ? Fault::unlock : Fault::lock, &injected)) return static_cast<int16_t>(fail(injected));
  struct flock lock = range_lock(type, offset, 1);
  if (fcntl(h->side_fd, F_OFD_SETLK, &lock) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return static_cast<int16_t>(fail(EACCES, kDosLockViolation));
  return static_cast<int16_t>(fail(errno));
}

}  // namespace

int16_t dos_side_lock(int16_t handle, uint32_t offset) { return side_lock(handle, offset, F_WRLCK); }
int16_t dos_side_unlock(int16_t handle, uint32_t offset) { return side_lock(handle, offset, F_UNLCK); }

int dos_side_entry(int16_t handle) { return dos_handle_open(handle) ? handles.slot[handle].side_entry : -1; }

void dos_set_side_entry(int16_t handle, int entry) {
  if (dos_handle_open(handle)) handles.slot[handle].side_entry = entry;
}

namespace {

uint64_t identity_of(const struct stat& st) {
  return ((uint64_t{st.st_dev} << 40) ^ uint64_t{st.st_ino}) | (uint64_t{1} << 63);
}

}  // namespace

uint64_t dos_file_identity(int16_t handle) {
  if (!dos_handle_open(handle)) return 0;
  Handle& h = handles.slot[handle];
  struct stat st;
  if (h.identity == 0 && fstat(h.fd, &st) == 0) h.identity = identity_of(st);
  return h.identity;
}

uint64_t dos_name_identity(const char* name) {
  struct stat st;
  return stat(host_file_name(name).c_str(), &st) == 0 ? identity_of(st) : 0;
}

std::string dos_side_page_name(const char* name) { return side_page_name(host_file_name(name)); }

void reset_handles_for_tests() {
  for (int16_t h = 0; h < kHandleCount; ++h) {
    Handle& slot = handles.slot[h];
    if (slot.kind != Kind::console && slot.fd >= 0) close(slot.fd);
    if (slot.guard_fd >= 0) close(slot.guard_fd);
    drop_side_page(slot);
    if (slot.child_pid > 0) wait_child(slot.child_pid);
  }
  handles.reset();
  reset_faults();
  clear_last_error();
}

}  // namespace platform
