// PC keyboard translation of host key sequences, alone and through the console.
#include "platform/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/display.h"

using namespace platform;

namespace {

std::string decode(const std::string& host, bool expire_at_end = true) {
  PcKeyDecoder decoder;
  for (char c : host) decoder.feed(static_cast<uint8_t>(c));
  if (expire_at_end) decoder.expire();
  std::string pc;
  while (decoder.has_output()) pc += static_cast<char>(decoder.take());
  return pc;
}

std::string extended(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TEST(PcKeyDecoder, HostSequencesBecomePcKeys) {
  struct {
    const char* host;
    std::string pc;
  } cases[] = {
      {"\x1b[A", extended(72)},   {"\x1bOA", extended(72)},   {"\x1b[B", extended(80)},
      {"\x1bOB", extended(80)},   {"\x1b[C", extended(77)},   {"\x1bOD", extended(75)},
      {"\x1bOP", extended(59)},   {"\x1bOS", extended(62)},   {"\x1b[11~", extended(59)},
      {"\x1b[15~", extended(63)}, {"\x1b[17~", extended(64)}, {"\x1b[21~", extended(68)},
      {"\x1b[[A", extended(59)},  {"\x1b[[E", extended(63)},  {"\x1b[2~", extended(82)},
      {"\x1b[3~", extended(83)},  {"\x1b[H", extended(71)},   {"\x1bOH", extended(71)},
      {"\x1b[1~", extended(71)},  {"\x1b[7~", extended(71)},  {"\x1b[F", extended(79)},
      {"\x1bOF", extended(79)},   {"\x1b[4~", extended(79)},  {"\x1b[8~", extended(79)},
      {"\x1b[5~", extended(73)},  {"\x1b[6~", extended(81)},
      {"\x7f", "\b"},             {"\b", "\b"},               {"\x03", "\x03"},
      {"\x1a", "\x1a"},           {"\r", "\r"},               {"a1", "a1"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.host), c.pc) << c.host + 1;
}

// A key the PC keyboard of this system lacks gives nothing, so that none of it is typed;
// what follows it is taken as usual.
TEST(PcKeyDecoder, UnknownKeysAndCutShortSequencesGiveNothing) {
  struct {
    std::string host;
    std::string pc;
  } cases[] = {
      {"\x1b[24~", ""},                               // F12
      {"\x1b[1;5A", ""},                              // Ctrl-Up
      {"\x1bOx", ""},
      {"\x1bx", ""},                                  // Alt-x
      {"\x1b[24~a", "a"},
      {"\x1b\x1b[A", "\x1b" + extended(72)},          // Esc, then Up
      {"\x1b\r", "\x1b\r"},                          // Esc, then RTN
      {"\x1b[A\x1b[B", extended(72) + extended(80)},  // two keys in one read
      {"\x1b[1\r", "\r"},                             // cut short by a control byte
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.host), c.pc) << c.host.substr(1);
}

TEST(PcKeyDecoder, Utf8CharactersBecomeCp437Bytes) {
  struct {
    std::string host;
    std::string pc;
  } cases[] = {
      {"\xc3\xa9", "\x82"},               // e acute
      {"Z\xc3\xbcrich", "Z\x81rich"},     // u umlaut among plain letters
      {"\xe2\x94\x80", "\xc4"},           // a frame line
      {"\xe2\x82\xac", "\xe2\x82\xac"}, // the euro sign has no CP437 byte
      {"\xc3" "A", "\xc3" "A"},               // broken: the lead byte passes as it is
      {"\xc3", "\xc3"},                    // cut short, resolved by the delay
      {"\x82", "\x82"},                    // a CP437 byte from a terminal that sends them
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.host), c.pc) << c.host;
}

TEST(PcKeyDecoder, ALoneEscWaitsForTheDelay) {
  PcKeyDecoder decoder;
  decoder.feed(27);
  EXPECT_TRUE(decoder.partial());
  EXPECT_FALSE(decoder.has_output());
  decoder.expire();
  ASSERT_TRUE(decoder.has_output());
  EXPECT_EQ(decoder.take(), 27);
  EXPECT_FALSE(decoder.has_output());
  // A sequence the delay cuts short is no key.
  EXPECT_EQ(decode(std::string("\x1b[", 2)), "");
}

TEST(PcKeyDecoder, EscDelayComesFromTheEnvironment) {
  unsetenv("ESCDELAY");
  EXPECT_EQ(escape_delay_ms(), 50);
  setenv("ESCDELAY", "120", 1);
  EXPECT_EQ(escape_delay_ms(), 120);
  setenv("ESCDELAY", "soon", 1);
  EXPECT_EQ(escape_delay_ms(), 50);
  unsetenv("ESCDELAY");
}

// The console reading from a pipe in place of the terminal; output goes to /dev/null.
class ConsoleKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_in_ = dup(0);
    saved_out_ = dup(1);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    dup2(ends[0], 0);
    close(ends[0]);
    keys_ = ends[1];
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    close(quiet);
    reset_console_for_tests();
    reset_display_for_tests();
  }
  void TearDown() override {
    reset_console_for_tests();
    close(keys_);
    dup2(saved_in_, 0);
    dup2(saved_out_, 1);
    close(saved_in_);
    close(saved_out_);
  }
  void type(const std::string& bytes) { ASSERT_EQ(write(keys_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  int keys_ = -1;
  int saved_in_ = -1;
  int saved_out_ = -1;
};

TEST_F(ConsoleKeysTest, PcModeTranslatesAndSeesTranslatedBytesPending) {
  console_set_pc_mode(true);
  EXPECT_FALSE(console_key_available());
  type("\x1bOA\x7f");
  EXPECT_TRUE(console_key_available());
  EXPECT_EQ(console_read_byte(), 0);
  EXPECT_TRUE(console_key_available());  // the scan code is still waiting
  EXPECT_EQ(console_read_byte(), 72);
  EXPECT_EQ(console_read_byte(), 8);
  EXPECT_FALSE(console_key_available());
}

TEST_F(ConsoleKeysTest, ALoneEscArrivesAfterTheDelay) {
  setenv("ESCDELAY", "30", 1);
  console_set_pc_mode(true);
  type("\x1b");
  EXPECT_FALSE(console_key_available());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(console_read_byte(), 27);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(20));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  unsetenv("ESCDELAY");
}

TEST_F(ConsoleKeysTest, TerminalModePassesBytesUnchanged) {
  type("\x1b[A\x7f");
  EXPECT_TRUE(console_key_available());
  for (int expected : {27, int('['), int('A'), 127}) EXPECT_EQ(console_read_byte(), expected);
}

TEST_F(ConsoleKeysTest, PcModeOutputGoesIntoTheDisplay) {
  console_set_pc_mode(true);
  console_write("Hi\r\n!", 5);
  EXPECT_EQ(display_cell(0, 0) & 0xFF, 'H');
  EXPECT_EQ(display_cell(0, 1) & 0xFF, 'i');
  EXPECT_EQ(display_cell(1, 0) & 0xFF, '!');
  uint64_t before = display_bytes_written();
  console_flush();
  EXPECT_GT(display_bytes_written(), before);
  before = display_bytes_written();
  console_flush();
  EXPECT_EQ(display_bytes_written(), before);  // nothing changed, nothing sent
}

}  // namespace
