// Company definitions, company data file records and the installation plan.
#include "tools/company_source.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "records/byte_order.h"

namespace {

// Turns tokenised source lines into company definitions and an installation plan, and converts a
// definition to and from the three fixed-size records of the company data file. parse_companies
// keeps one definition open and hands the lines up to its "end" to company_property.
// company_records and company_from_records must agree on the record offsets, and
// company_source_text writes a definition back as source lines. Errors go to Diagnostics and
// parsing continues with the next line, so one run can report several.
constexpr int kNameRoom = COMPANY_TITLE - COMPANY_NAME - 1, kTitleRoom = kCompanyRecordLength - COMPANY_TITLE - 1;
// The order is part of the file format: position i stands for authorization word 100 + i.
const char* const kFunctionNames[] = {"clear", "purge", "delete", "reprint", "system-manager"};

// Applies one property line to the open definition and gives false after reporting an error.
// Single values replace what a template set, so a company can override its template.
bool company_property(const SourceLine& at, CompanyDef& c, Diagnostics& diag) {
  const std::string& w = word(at, 0);
  long a = 0, b = 0;
  if (w == "name" || w == "title") {
    std::string text;
    if (!token_bytes(at, 1, text, diag)) return false;
    // One byte of the field is held back for the terminating zero. With the name at 3, the title
    // at 189 and 216 bytes in all, that leaves 185 and 26 characters.
    int room = w == "name" ? kNameRoom : kTitleRoom;
    if (static_cast<int>(text.size()) > room) {
      diag.error(at, "the " + w + " has at most " + std::to_string(room) + " characters");
      return false;
    }
    (w == "name" ? c.name : c.title) = text;
  } else if (w == "programs") {
    const std::string& range = word(at, 1);
    size_t dash = range.find('-');
    // The two ends of the range become tokens of a copied line, so that token_int can check them
    // and report the place. "5-9" gives 5 and 9, and a single "7" gives 7 twice.
    SourceLine parts = at;
    parts.tokens = {Token{range.substr(0, dash), false},
                    Token{dash == std::string::npos ? range : range.substr(dash + 1), false}};
    // The first number is the lower limit of the second, so "9-5" is refused.
    if (!token_int(parts, 0, 0, 99, a, "first program", diag) ||
        !token_int(parts, 1, a, 99, b, "last program", diag))
      return false;
    long path = 0;
    if (word(at, 2) != "path" || !token_int(at, 3, 0, 255, path, "path index", diag)) {
      diag.error(at, "expected: programs FROM-TO path N");
      return false;
    }
    // Path 0 is accepted and makes programs unavailable again that a template had enabled.
    for (long p = a; p <= b; ++p) c.programs[p] = static_cast<uint8_t>(path);
  } else if (w == "auth") {
    int n = authorization_number(word(at, 1));
    if (n < 0) {
      diag.error(at, "authorization is for a program 1..99 or clear, purge, delete, reprint, system-manager");
      return false;
    }
    if (!token_int(at, 2, 0, 32767, a, "authorization code", diag)) return false;
    c.auth[n] = static_cast<uint16_t>(a);
  } else if (w == "dictionary" || w == "demo") {
    if (word(at, 1).empty()) {
      diag.error(at, "expected a file name");
      return false;
    }
    (w == "dictionary" ? c.dictionary : c.demo) = word(at, 1);
  } else if (w == "capacity") {
    if (!token_int(at, 1, 1, 99, a, "file number", diag) ||
        !token_int(at, 2, 1, 1000000, b, "capacity", diag))
      return false;
    // Overrides the dictionary's capacity for this file when create_files makes it and its
    // indexes.
    c.capacity[static_cast<int>(a)] = static_cast<int32_t>(b);
  } else if (w == "header") {
    if (!token_int(at, 1, 1, 99, a, "file number", diag) ||
        !token_int(at, 2, 1, 65534, b, "field number", diag))
      return false;
    // The value stays as tokens, from the fourth on, because its type is known only once the
    // dictionary is at hand. Settings are appended behind the template's and put in that order, so
    // a later one for the same field wins.
    HeaderSetting h;
    h.file = static_cast<int>(a);
    h.value.field = static_cast<int>(b);
    h.value.at = at;
    h.value.first = 3;
    h.value.last = at.tokens.size();
    c.header.push_back(h);
  } else {
    diag.error(at, "unknown company property \"" + w + "\"");
    return false;
  }
  return true;
}

}  // namespace

int authorization_number(const std::string& name) {
  for (int i = 0; i < 5; ++i)
    if (name == kFunctionNames[i]) return 100 + i;
  char* end = nullptr;
  long n = std::strtol(name.c_str(), &end, 10);
  // The whole word must be a number: "12x" gives -1. So does "100", since the function words are
  // reached by name only.
  if (!name.empty() && *end == '\0' && n >= 1 && n <= 99) return static_cast<int>(n);
  return -1;
}

const char* authorization_name(int number) {
  return number >= 100 && number <= 104 ? kFunctionNames[number - 100] : "";
}

// The first match counts. The pointer leads into the vector and may dangle once another template
// is added; parse_companies copies from it at once.
const CompanyDef* CompanySources::find_template(const std::string& application) const {
  for (const auto& t : templates)
    if (t.application == application) return &t;
  return nullptr;
}

bool parse_companies(const std::vector<SourceLine>& lines, CompanySources& out, Diagnostics& diag) {
  // Diagnostics may already hold errors of other sources, so the result compares counts instead of
  // asking for none.
  size_t before = diag.errors.size();
  CompanyDef* current = nullptr;
  for (const SourceLine& at : lines) {
    const std::string& w = word(at, 0);
    if (at.verbatim) {
      diag.error(at, "a text line does not belong in company definitions");
    } else if (w == "template" || w == "company") {
      if (current) diag.error(at, "the definition before this one has no \"end\"");
      const std::string& app = word(at, 1);
      if (app.size() != 4) {
        diag.error(at, "an application code has 4 characters");
        // With no definition open, the lines that follow are reported and don't slip into the
        // definition before.
        current = nullptr;
        continue;
      }
      CompanyDef c;
      // Starts from a copy of the template, so only one read earlier has an effect, and later
      // changes to it don't reach this definition.
      if (const CompanyDef* t = out.find_template(app)) c = *t;
      c.application = app;
      if (w == "company") {
        const std::string& n = word(at, 2);
        if (n.size() != 2 || !std::isalnum(static_cast<unsigned char>(n[0])) ||
            !std::isalnum(static_cast<unsigned char>(n[1])) || n == "00") {
          diag.error(at, "a company number is two letters or digits, not 00");
          current = nullptr;
          continue;
        }
        c.number = n;
        out.companies.push_back(c);
        // Valid until the vector grows again, which happens only where `current` is set anew.
        current = &out.companies.back();
      } else {
        out.templates.push_back(c);
        current = &out.templates.back();
      }
    } else if (w == "end") {
      if (!current) diag.error(at, "\"end\" without a definition");
      current = nullptr;
    } else if (current) {
      company_property(at, *current, diag);
    } else {
      diag.error(at, "expected \"template APP\" or \"company APP NN\"");
    }
  }
  if (current) diag.error(lines.empty() ? std::string("companies") : *lines.back().file,
                          "the last definition has no \"end\"");
  return diag.errors.size() == before;
}

std::vector<std::string> company_records(const CompanyDef& c) {
  // Zero filling terminates the name and title and leaves unused bytes defined.
  std::vector<std::string> r(3, std::string(kCompanyRecordLength, '\0'));
  std::memcpy(&r[kCompanyRecordNumber][COMPANY_NUMBER], c.number.data(), std::min<size_t>(2, c.number.size()));
  std::memcpy(&r[kCompanyRecordNumber][COMPANY_NAME], c.name.data(), std::min<size_t>(kNameRoom, c.name.size()));
  std::memcpy(&r[kCompanyRecordNumber][COMPANY_TITLE], c.title.data(), std::min<size_t>(kTitleRoom, c.title.size()));
  std::memcpy(&r[kCompanyProgramsRecord][0], c.programs.data(), kPrograms);
  // Two bytes a word, high byte first: code 300 for program 5 is stored as 01 2C at offset 10.
  for (int n = 0; n < kAuthorizations; ++n) put_be16(&r[kCompanyAuthorizationRecord][2 * n], c.auth[n]);
  return r;
}

// A short list leaves the defaults for the records it lacks. The application code is not in the
// records and stays empty.
CompanyDef company_from_records(const std::vector<std::string>& r) {
  CompanyDef c;
  if (r.size() > 0) {
    c.number = r[kCompanyRecordNumber].substr(COMPANY_NUMBER, 2);
    c.name = std::string(r[kCompanyRecordNumber].c_str() + COMPANY_NAME, strnlen(r[kCompanyRecordNumber].c_str() + COMPANY_NAME, kNameRoom + 1));
    c.title = std::string(r[kCompanyRecordNumber].c_str() + COMPANY_TITLE, strnlen(r[kCompanyRecordNumber].c_str() + COMPANY_TITLE, kTitleRoom + 1));
  }
  if (r.size() > 1) std::memcpy(c.programs.data(), r[kCompanyProgramsRecord].data(), kPrograms);
  if (r.size() > 2)
    for (int n = 0; n < kAuthorizations; ++n) c.auth[n] = get_be16(&r[kCompanyAuthorizationRecord][2 * n]);
  return c;
}

// Covers what the company data file holds; dictionary, demo, capacity and header lines are left
// out.
std::string company_source_text(const CompanyDef& c) {
  std::string out = "company " + c.application + " " + c.number + "\n";
  out += "  name " + quote_bytes(c.name) + "\n";
  out += "  title " + quote_bytes(c.title) + "\n";
  for (int p = 0; p < kPrograms;) {
    if (c.programs[p] == 0) {
      ++p;
      continue;
    }
    // Joins neighbouring programs with the same path. Paths 1, 1, 1, 2 for programs 3 to 6 become
    // "3-5 path 1" and "6-6 path 2".
    int q = p;
    while (q + 1 < kPrograms && c.programs[q + 1] == c.programs[p]) ++q;
    out += "  programs " + std::to_string(p) + "-" + std::to_string(q) + " path " +
           std::to_string(c.programs[p]) + "\n";
    p = q + 1;
  }
  for (int n = 1; n < kAuthorizations; ++n) {
    if (c.auth[n] == 0) continue;
    std::string name = n >= 100 && n <= 104 ? authorization_name(n) : std::to_string(n);
    out += "  auth " + name + " " + std::to_string(c.auth[n]) + "\n";
  }
  return out + "end\n";
}

// A number given twice keeps its last value.
bool parse_install_plan(const std::vector<SourceLine>& lines, InstallPlan& out, Diagnostics& diag) {
  size_t before = diag.errors.size();
  for (const SourceLine& at : lines) {
    const std::string& w = word(at, 0);
    long n = 0;
    if (at.verbatim || at.tokens.size() != 3) {
      diag.error(at, "expected: path N DIR, station N NAME or printer P NAME");
    } else if (w == "path") {
      // Index 0 is refused, as it marks a program as not available.
      if (token_int(at, 1, 1, 255, n, "path index", diag)) out.paths[static_cast<int>(n)] = word(at, 2);
    } else if (w == "station") {
      if (token_int(at, 1, 0, 31, n, "station number", diag)) out.stations[static_cast<int>(n)] = word(at, 2);
    } else if (w == "printer") {
      if (token_int(at, 1, 1, 99, n, "printer number", diag)) {
        // token_int lets 1 to 99 through, so 8 to 98 are turned away here.
        if (n > 7 && n != 99) diag.error(at, "printers are 1 to 7, and 99 the default");
        else out.printers[static_cast<int>(n)] = word(at, 2);
      }
    } else {
      diag.error(at, "unknown statement \"" + w + "\"");
    }
  }
  return diag.errors.size() == before;
}
