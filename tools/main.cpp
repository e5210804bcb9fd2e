// qpay-admin: builds installations of the payroll system and inspects and repairs their files.
#include <iostream>

#include "platform/system.h"
#include "shell/command_line.h"
#include "shell/shell_seams.h"
#include "tools/admin.h"

namespace {

// Hands one command line to the command it names and ends the process with that command's result.
// main readies the process, looks argv[1] up in kCommands and passes the remaining words on as
// Args. A missing or unknown name prints this text on the error stream and gives status 2.
const char* const kUsage =
    "usage: qpay-admin COMMAND ...   (qpay-admin COMMAND --help for each)\n"
    "  init DIR [--demo] [--force] [--group GROUP]   build a complete installation in DIR\n"
    "  station N (--pc | --ansi | --terminfo [TERM])   define station N (0..31)\n"
    "  printer P (--pcl | --escp)           define printer P (1..7, 99 the default)\n"
    "  layout [--company NN] [FILE.lay ...]  compile print layouts (the default or a company's copy)\n"
    "  company add NN \"Name\"                add payroll company NN with empty files\n"
    "  company auth NN FUNCTION CODE        set an authorization code (0 removes it)\n"
    "  path N DIR                           set path table entry N\n"
    "  dump FILE                            show any file of the system in readable form\n"
    "  check [--company NN]                 verify data files, indexes and line chains\n"
    "  reindex FILE                         rebuild a key index from its data file\n"
    "  compile DIR                          compile the shared system files into DIR\n"
    "The commands after init act on the installation of AUSER (source its env.sh) or --dir DIR.\n"
    "qpay-admin --version names the version; qpay-admin(1) and qpay(7) tell the rest.\n";

struct Command {
  const char* name;
  // Gets the words after the command's name; its result goes to exit_process as the status.
  int (*run)(Args);
};

const Command kCommands[] = {
    {"init", command_init},       {"station", command_station}, {"printer", command_printer},
    {"layout", command_layout},   {"company", command_company}, {"path", command_path},
    {"dump", command_dump},       {"check", command_check},     {"reindex", command_reindex},
    {"compile", command_compile}, {"export", command_export},   {"import", command_import},
};

}  // namespace

int main(int argc, char** argv) {
  // What the tool creates in an installation stays the group's, as the stations' files do.
  platform::share_new_files_with_group();
  // Comes before the lookup, where a word such as --version would count as an unknown command.
  answer_standard_options(argc, argv, "qpay-admin", kUsage);
  install_shell_seams();
  // Must come before args is built: with argc at 1, argv + 2 would lie beyond argv + argc and the
  // range would run backwards.
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  Args args(argv + 2, argv + argc);
  // The tool ends through the system's one end path, which closes its files in order.
  for (const Command& c : kCommands)
    if (c.name == std::string(argv[1])) platform::exit_process(c.run(args));
  // Reached when no name in the table equals argv[1] exactly; case counts, so "Init" is unknown.
  std::cerr << "qpay-admin: unknown command \"" << argv[1] << "\"\n" << kUsage;
  return 2;
}
