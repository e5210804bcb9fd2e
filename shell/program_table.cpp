// The program table: the same 37 rows in both executables. The entries are filled at start
// from the programs the executable holds (install_executable).
#include "shell/dispatch.h"

// Maps program identifiers to the overlay that holds them, so that the dispatch code can run a
// program here or form the name of the executable to chain to. QPAY12 and QPAY16 share overlay 04,
// so a request for QPAY1202.OVR leads to QPAY0402.EXE. A program moved to another executable needs
// its overlay identifier changed here, and the null row must stay last because it ends the table.
ProgramEntry program_table[] = {
    {"QPAY00", nullptr, "00"}, {"QPAY01", nullptr, "00"}, {"QPAY02", nullptr, "00"},
    {"QPAY03", nullptr, "00"}, {"QPAY04", nullptr, "00"}, {"QPAY05", nullptr, "00"},
    {"QPAY06", nullptr, "01"}, {"QPAY07", nullptr, "01"}, {"QPAY08", nullptr, "01"},
    {"QPAY09", nullptr, "01"}, {"QPAY10", nullptr, "02"}, {"QPAY11", nullptr, "02"},
    {"QPAY12", nullptr, "04"}, {"QPAY13", nullptr, "03"}, {"QPAY14", nullptr, "03"},
    {"QPAY15", nullptr, "05"}, {"QPAY16", nullptr, "04"}, {"QPAY17", nullptr, "06"},
    {"QPAY18", nullptr, "07"}, {"QPAY19", nullptr, "08"}, {"QPAY20", nullptr, "08"},
    {"QPAY21", nullptr, "08"}, {"QPAY22", nullptr, "09"}, {"QPAY23", nullptr, "07"},
    {"QPAY24", nullptr, "07"}, {"QPAY25", nullptr, "09"}, {"QPAY26", nullptr, "09"},
    {"QPAY27", nullptr, "11"}, {"QPAY50", nullptr, "09"}, {"QPAY51", nullptr, "06"},
    {"QPAY52", nullptr, "10"}, {"QPAY53", nullptr, "10"}, {"QPAY54", nullptr, "10"},
    {"QPAY55", nullptr, "10"}, {"QPAY56", nullptr, "11"}, {"QPAY57", nullptr, "10"},
    {"QPAY58", nullptr, "11"}, {nullptr, nullptr, nullptr},
};
