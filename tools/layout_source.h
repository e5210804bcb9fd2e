// Print-layout sources: each list program's report formats with their bands drawn as they
// print and the attributes of their fields beside the picture, compiled into the records of
// a print layout file (report/print_layout.h), and shown back from such a file.
//
// A source (data/layouts/QPAYnn.lay) holds, line by line:
//   # comment                        ignored, as are blank lines
//   program N                        the program (0..99) the following formats belong to
//   format F "TITLE" width W length L foot K
//                                    report format F (1..255), its title (at most 15
//                                    characters), line width W (1..243), page length L
//                                    (0..255) and the K lines at each page's foot that bands
//                                    may not use
//   band B [normal | repeat O1 O2 ...]
//                                    band B (1..255) of the format; "repeat" makes it a band
//                                    printed across the line, once per column offset (at
//                                    most 27 offsets 0..242)
//   NN: text                         line NN (01..99) of the band as it prints, from column 1
//                                    after the colon; the band has as many lines as its last
//                                    painted line says
//   field TAG k v k v ...            the attributes of the field painted as @TAG
//   field TAG at NN,C k v ...        a field that is not painted: at line NN, column C
//   text at NN,C "TEXT"              a text that is not painted (at most 24 characters)
//   rule at NN,C to LAST "F"         a rule that is not painted: columns C..LAST filled with F
// In a painted line "@TAG" followed by underscores marks a field, its width the marker's
// length; a run of three or more of one of - = * _ ~ . is a rule filled with that character;
// other text, split where two blanks stand, becomes text items of at most 24 characters.
//
// Field attributes: var N (a program field, 1..65535) | dict [APP:]FF.P.NNN (a field read
// from the record of open file FF, part P); type C|T|D|F|I|L|J|Y (T by default); width N (at
// most the marker's length, which it defaults to); dec N; class N (1..5: the decimals the
// company gives that class of numbers, such as 1 its amounts, instead of dec's); nosign;
// round N|U|C; edit D|Z|F
// (shown; blank when zero; F also blank when zero with the sign column's print form);
// negative sign|cr|parens|drop (how an amount's minus is printed); negate (the amount is
// printed negated).
#pragma once
#include <string>
#include <vector>

#include "tools/screen_source.h"

struct LayoutSource {
  std::string path;   // for messages: "path:line: ..."
  std::string text;
};

// A painted line split as the compiler reads it: field markers, rules and texts.
struct PaintedPiece {
  enum Kind { TEXT, RULE, FIELD } kind;
  int col;              // from 1
  int length;           // characters taken (a field's marker length)
  std::string text;     // a text's characters, or a field's tag
  char fill = 0;        // a rule's fill character
};
std::vector<PaintedPiece> split_painted_line(const std::string& text);

// Compiles the sources into the records of one print layout file, in key order (each 36
// bytes; record 0, the header, is not among them). Gives true, or false with every
// inconsistency found in `errors`, each as "file:line: what".
bool compile_layout_sources(const std::vector<LayoutSource>& sources,
                            const DictionaryLookup& dictionary, std::vector<std::string>* records,
                            std::vector<std::string>* errors);

// The source text of a print layout file's records (record 0 not among them), in the
// notation above: compiled again it gives the same layouts. Records that are not of a
// format (outside any format's header) are listed as comments.
std::string layout_source_text(const std::vector<std::string>& records);
