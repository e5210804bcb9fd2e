// Complete writes to a host descriptor.
#include <unistd.h>

#include <cerrno>

#include "platform/host_io.h"
#include "platform/signals.h"

namespace platform {

// Advances past the bytes each write accepted; an interrupted write handles a noted signal before
// retrying, and another error or a zero result stops it.
size_t write_fully(int fd, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) {
      end_if_signalled();
      continue;
    }
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace platform
