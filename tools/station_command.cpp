// `qpay-admin station N ...` and `qpay-admin printer P ...`: define a station or a printer
// in the installation's UTCONFIG.DAT. A station keeps its working date and company.
#include <cstdlib>
#include <iostream>

#include "core/station.h"
#include "tools/admin.h"
#include "tools/system_files.h"
#include "tools/terminfo_station.h"

namespace {

const char* const kStationUsage =
    "usage: qpay-admin station N (--pc | --ansi | --terminfo [TERM] | --def NAME) [--dir DIR]\n"
    "  Defines station N (0..31): the PC console, an ANSI/xterm terminal, the terminal type\n"
    "  TERM (default $TERM) from terminfo, or any definition NAME of stations.stn.\n";
const char* const kPrinterUsage =
    "usage: qpay-admin printer P (--pcl | --escp | --def NAME) [--dir DIR]\n"
    "  Defines printer P (1..7, or 99 the default printer) with the print mode strings of a\n"
    "  PCL or ESC/P printer, or of any printer definition NAME of stations.stn.\n";

// Expects that the options have been taken out of args, so anything left over besides the one
// number is refused. out is written only on success.
bool number_argument(const Args& args, int low, int high, int& out) {
  if (args.size() != 1) return false;
  char* end = nullptr;
  long n = std::strtol(args[0].c_str(), &end, 10);
  // strtol turns an empty string into 0 without complaint, hence the separate test. *end refuses
  // trailing text such as "12x", and a number too large for long is clamped and then fails the
  // range.
  if (args[0].empty() || *end || n < low || n > high) return false;
  out = static_cast<int>(n);
  return true;
}

bool load_definitions(const std::string& data, StationSources& out) {
  Diagnostics diag;
  std::vector<SourceLine> lines;
  if (read_source(sources_directory(data) + "stations.stn", lines, diag)) parse_stations(lines, out, diag);
  return report(diag);
}

// Returns the exit status of the command. The station flag is passed on as keep_dates, so it
// decides whether part of the old record survives.
int store(int record, const std::string& bytes, bool station) {
  quiet_runtime();
  int16_t rc = replace_config_record(record, bytes, station);
  if (rc != 0) {
    std::cerr << "qpay-admin: cannot write " << config_path() << ": " << result_text(rc) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int command_station(Args args) {
  if (asked_for_help(args, kStationUsage)) return 0;
  std::string dir, data, def, term;
  // The results of the valued options are not checked here: one without its value stays in args
  // and makes number_argument fail, which leads to the usage text.
  take_option(args, "--dir", &dir);
  take_option(args, "--data", &data);
  if (take_option(args, "--pc", nullptr)) def = "pc";
  if (take_option(args, "--ansi", nullptr)) def = "ansi";
  take_option(args, "--def", &def);
  bool terminfo = false;
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == "--terminfo") {
      terminfo = true;
      // The size test tells TERM from the station number. In "--terminfo 5" only two arguments are
      // left, so 5 is the station; in "--terminfo xterm 5" there are three, so xterm is the
      // terminal type.
      if (i + 1 < args.size() && args[i + 1][0] != '-' && args.size() > 2) {
        term = args[i + 1];
        // The value is erased before the option itself, while index i still points at
        // "--terminfo".
        args.erase(args.begin() + i + 1);
      }
      args.erase(args.begin() + i);
      break;
    }
  int station = 0;
  // The two sides are equal when neither a definition nor --terminfo was given, and also when both
  // were, so exactly one source for the station is accepted.
  if ((def.empty() == !terminfo) || !number_argument(args, 0, kStations - 1, station)) {
    std::cerr << kStationUsage;
    return 2;
  }
  // Has to precede store, which writes to the UTCONFIG.DAT of the selected installation.
  if (!select_installation(dir)) return 1;
  StationDef s;
  if (terminfo) {
    if (term.empty() && std::getenv("TERM")) term = std::getenv("TERM");
    std::string problem;
    if (term.empty() || !station_from_terminfo(term, s, problem)) {
      std::cerr << "qpay-admin: " << (term.empty() ? "no terminal type: give TERM or set $TERM" : problem) << "\n";
      return 1;
    }
  } else {
    StationSources defs;
    if (!load_definitions(data, defs)) return 1;
    if (!defs.station(def)) {
      std::cerr << "qpay-admin: no station definition \"" << def << "\"\n";
      return 1;
    }
    // Copied because defs ends with this block, while s is needed for the record below.
    s = *defs.station(def);
  }
  return store(station_config_record(station), make_station_record(s), true);
}

int command_printer(Args args) {
  if (asked_for_help(args, kPrinterUsage)) return 0;
  std::string dir, data, def;
  take_option(args, "--dir", &dir);
  take_option(args, "--data", &data);
  if (take_option(args, "--pcl", nullptr)) def = "pcl";
  if (take_option(args, "--escp", nullptr)) def = "escp";
  take_option(args, "--def", &def);
  int printer = 0;
  // The range test lets 1 to 99 through and the second test removes the gap: 7 and 99 pass, 8 and
  // 98 do not.
  if (def.empty() || !number_argument(args, 1, kDefaultPrinter, printer) ||
      (printer > kHighestPrinter && printer != kDefaultPrinter)) {
    std::cerr << kPrinterUsage;
    return 2;
  }
  if (!select_installation(dir)) return 1;
  StationSources defs;
  if (!load_definitions(data, defs)) return 1;
  if (!defs.printer(def)) {
    std::cerr << "qpay-admin: no printer definition \"" << def << "\"\n";
    return 1;
  }
  // Passes false because a printer record has no working date or company to carry over.
  return store(printer_config_record(printer), make_printer_record(*defs.printer(def)), false);
}
