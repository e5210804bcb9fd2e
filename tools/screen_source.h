// Screen sources: each program's screens drawn as they look on the 80x25 screen, with the
// attributes of their fields beside the picture, compiled into the screen-format file.
//
// A source (data/screens/QPAYnn.scr) holds, line by line:
//   # comment                         ignored, as are blank lines outside a picture
//   program N [N ...]                 the program (0..99) the following screens belong to;
//                                     with several numbers each of them gets every screen
//                                     (the screens programs share, drawn once)
//   screen S [at TOP LEFT BOTTOM RIGHT]   a screen; its rectangle defaults to the picture's rows
//                                     and columns 0..79
//   RR: text                          a painted row: RR the screen row (two digits), the text
//   RR! text                          from column 0 after the colon; "!" shows its texts in the
//                                     prompt attribute
//   field TAG k v k v ...             the attributes of the field painted as @TAG
//   rule TAG KIND ...                 its validation rule
//   lookup TAG ...                    its look-up list
//   repeat TAG ...                    the repetition of the screen's fields (TAG its first field)
// In a painted row, "@TAG" followed by underscores marks a field: its width is the marker's
// length. A run of three or more '~' is a horizontal line; '|' standing alone in the same
// column of consecutive rows is a vertical line; other text becomes text items of at most 25
// characters ('|' and '~' inside texts are drawn as the station's frame characters).
//
// Field attributes: var N | dict [APP:]FF.P.NNN; type C|T|D|F|I|L|J|Y; width N (at most the
// marker's length, which it defaults to); dec N; nosign; class N; round N|U|C; style H|h|L|l|P; entry I|M|V|-;
// display D|Z|-; justify L|R|- ("-": the text is kept as typed, which list and key rules
// need to match values shorter than the field). Rules: range LOW HIGH | limits LOW HIGH var N |
// list A|B|... (in double quotes it may hold a blank value: "A|B| ||" takes A, B, a blank and
// an empty text) |
// file [APP] NN (exists|key|record|record-nonzero). Look-ups: key K desc FIELD file NN
// [index NN] [app APP] [right | zeros] [only PREFIX | except PREFIX] (zeros: the keys are
// numbers filled with '0'; only: the keys of the prefix, shown without it; except: all
// others). Repetitions: down N (N more occurrences on the rows below) |
// at R,C R,C ... (the first field's position in occurrences 2, 3, ...).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the compiler asks the dictionary: the type letter and length of a field, or false
// when the dictionary has no such field.
using DictionaryLookup =
    std::function<bool(const std::string& application, int file, int part, int field,
                       char* type, int* length)>;

struct ScreenSource {
  std::string path;   // for messages: "path:line: ..."
  std::string text;
};

// Compiles the sources into the screen-format file at `output` (created anew through the
// file services). Gives true, or false with every inconsistency found in `errors`, each as
// "file:line: what".
bool compile_screen_sources(const std::vector<ScreenSource>& sources,
                            const DictionaryLookup& dictionary, const char* output,
                            std::vector<std::string>* errors);

// True when a field of type `screen_type` (C T D F I L J Y) can show a dictionary field of
// type `dictionary_type`.
bool field_type_fits(char screen_type, char dictionary_type);
// "[APP:]FF.P.NNN" (application QPAY when none is named) as its parts; false when the text
// has another form.
bool parse_dictionary_field(const std::string& text, std::string* application, int* file,
                            int* part, int* field);

// Draws every screen of a screen-format file back as text, with its items listed.
bool draw_screen_formats(const char* path, std::string* out, std::string* error);
