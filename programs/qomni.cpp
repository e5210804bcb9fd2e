// QOMNI: the minimal product shell. A console menu of the applications installed (the
// payroll application) and the way back to the operating system. An application is started
// through the launcher with its module menu's executable and request.
#include "core/console_print.h"
#include "core/format.h"
#include "platform/console.h"
#include "platform/system.h"
#include "shell/command_line.h"
#include "shell/launch.h"
#include "shell/shell_seams.h"

namespace {

const char* const kUsage =
    "usage: QOMNI\n"
    "The product menu: starts an installed application through the launcher QOMNIC (1, the\n"
    "payroll application's module menu) or returns to the operating system (0 or Q). See\n"
    "qpay(7).\n";

struct Application {
  char key;
  const char* title;
  const char* executable;   // overlay 00 of the application
  const char* request;      // its module menu
};
constexpr Application kApplications[] = {
    {'1', "Payroll", "QPAY0002.EXE", "QPAY0002.OVR"},
};

void show_menu() {
  console_print("\n\nSolvanter+ Grande\n\n");
  for (const Application& a : kApplications) console_print("   %c  %s\n", a.key, a.title);
  console_print("   0  Exit to the operating system\n\nSelect:");
}

void start(const Application& a) {
  char launcher[] = "QOMNIC.EXE";
  char executable[16];
  char request[16];
  format_string(executable, "%s", a.executable);
  format_string(request, "%s", a.request);
  char* const argv[] = {launcher, executable, request, nullptr};
  launch_program(launcher, argv);
  console_print("\nQOMNI: the launcher QOMNIC.EXE is not installed (current directory, APROGS).\n");
}

}  // namespace

int main(int argc, char** argv) {
  answer_standard_options(argc, argv, "QOMNI", kUsage);
  install_shell_seams();
  platform::console_raw_enter();
  for (;;) {
    show_menu();
    int key = platform::console_read_byte();
    if (key < 0 || key == '0' || key == 'Q' || key == 'q' || key == 27) {
      console_print("\n");
      platform::exit_process(0);
    }
    bool started = false;
    for (const Application& a : kApplications) {
      if (key == a.key) {
        console_print("%c\n", key);
        start(a);
        started = true;
      }
    }
    if (!started) console_print("\a");
  }
}
