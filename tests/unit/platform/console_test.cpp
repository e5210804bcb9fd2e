// The console against a real pseudo-terminal: raw mode and its restoration, the notice for
// a terminal too small for the display, and the end of input.
#include "platform/console.h"
#include "platform/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/display.h"

using namespace platform;

namespace {

// A pseudo-terminal standing in for the station's terminal on stdin and stdout.
class ConsoleTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    saved_in_ = dup(0);
    saved_out_ = dup(1);
    dup2(slave_, 0);
    dup2(slave_, 1);
    reset_console_for_tests();
    reset_display_for_tests();
  }
  void TearDown() override {
    console_restore();
    reset_console_for_tests();
    dup2(saved_in_, 0);
    dup2(saved_out_, 1);
    close(saved_in_);
    close(saved_out_);
    close(slave_);
    close(master_);
  }

  void resize(int rows, int columns) {
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // What the terminal received so far.
  std::string received() {
    std::string out;
    char buffer[4096];
    struct pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 20) > 0) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, n);
    }
    return out;
  }

  int master_ = -1;
  int slave_ = -1;
  int saved_in_ = -1;
  int saved_out_ = -1;
};

TEST_F(ConsoleTerminalTest, RawModeIsEnteredAndRestored) {
  struct termios before;
  tcgetattr(0, &before);
  console_raw_enter();
  EXPECT_TRUE(console_raw_active());
  struct termios raw;
  tcgetattr(0, &raw);
  EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  console_restore();
  EXPECT_FALSE(console_raw_active());
  struct termios after;
  tcgetattr(0, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// A terminal station's normal attribute goes out when the terminal is given back.
TEST_F(ConsoleTerminalTest, RestoringSendsTheLeaveSequence) {
  console_raw_enter();
  console_set_leave_sequence("\x1b[0m", 4);
  console_write("\x1b[1mbold", 8);
  console_flush();
  received();
  console_restore();
  EXPECT_EQ(received(), "\x1b[0m");
  console_restore();   // once only
  EXPECT_EQ(received(), "");
}

// An exec hands the terminal on in raw mode; the next program (the same process) takes it
// over and gives it back as the first one found it, with the leave sequence it was given.
TEST_F(ConsoleTerminalTest, AnExecHandsTheTerminalOnAndTheNextProgramGivesItBack) {
  struct termios before;
  tcgetattr(0, &before);
  console_raw_enter();
  console_set_leave_sequence("\x1b[0m\x1b[?1l", 9);
  console_hand_over();
  struct termios during;
  tcgetattr(0, &during);
  EXPECT_FALSE(during.c_lflag & (ECHO | ICANON));
  ASSERT_NE(getenv("QPAY_CONSOLE"), nullptr);
  received();
  reset_console_for_tests();   // the next program, after the exec
  console_raw_enter();
  EXPECT_TRUE(console_raw_active());
  EXPECT_EQ(getenv("QPAY_CONSOLE"), nullptr);
  console_restore();
  EXPECT_EQ(received(), "\x1b[0m\x1b[?1l");
  struct termios after;
  tcgetattr(0, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);

  // What another process handed on is not this one's: the terminal's own settings count.
  console_raw_enter();
  console_set_leave_sequence("\x1b[0m", 4);
  console_hand_over();
  std::string other = getenv("QPAY_CONSOLE");
  other.replace(0, other.find(':'), std::to_string(getpid() + 1));
  setenv("QPAY_CONSOLE", other.c_str(), 1);
  reset_console_for_tests();
  tcsetattr(0, TCSANOW, &before);
  received();
  console_raw_enter();
  console_restore();
  EXPECT_EQ(received(), "");
  tcgetattr(0, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(getenv("QPAY_CONSOLE"), nullptr);
}

TEST(SizeNotice, LinesFitTheWidthWithWordsWhole) {
  for (int width : {20, 40, 60, 79}) {
    const std::string notice = display_size_notice(25, 80, 10, width);
    std::string joined;
    for (size_t at = 0; at < notice.size();) {
      const size_t end = notice.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string line = notice.substr(at, end - at);
      EXPECT_LE(line.size(), static_cast<size_t>(width)) << line;
      joined += (joined.empty() ? "" : " ") + line;
      at = end + 2;
    }
    EXPECT_EQ(joined, "This station needs a terminal of at least 80 columns and 25 rows; this one "
                      "has " + std::to_string(width) + " columns and 10 rows. Please enlarge it.");
  }
  // A word longer than the width is broken where the line ends.
  EXPECT_EQ(display_size_notice(25, 80, 2, 5).substr(0, 17), "This\r\nstati\r\non\r\n");
}

TEST_F(ConsoleTerminalTest, ATooSmallTerminalGetsOneNoticeThenTheScreen) {
  console_set_pc_mode(true);
  resize(24, 80);
  console_write("payroll", 7);
  console_flush();
  std::string notice = received();
  EXPECT_NE(notice.find("at least 80 columns and 25 rows"), std::string::npos);
  EXPECT_EQ(notice.find("payroll"), std::string::npos);
  console_flush();
  EXPECT_EQ(received(), "");  // one notice, not one per refresh
  resize(25, 80);
  console_flush();
  std::string screen = received();
  EXPECT_NE(screen.find("payroll"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[2J"), std::string::npos);
}

TEST(ConsoleEndOfInput, EndsTheProcessThroughTheEndPath) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int none[2];
    if (pipe(none) != 0) _exit(3);
    close(none[1]);
    dup2(none[0], 0);  // an input that has ended
    close(ends[0]);
    static int report_fd;
    report_fd = ends[1];
    set_end_handler([](int) { (void)!write(report_fd, "H", 1); });
    console_read_byte();
    _exit(4);  // not reached
  }
  close(ends[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  char marker = 0;
  EXPECT_EQ(read(ends[0], &marker, 1), 1);
  close(ends[0]);
  EXPECT_EQ(marker, 'H');
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
