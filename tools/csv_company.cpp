// Opening a company for export and import.
#include "tools/csv_company.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "core/app_state.h"
#include "employee/employee_information.h"
#include "payroll/control_values.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "platform/system.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/record_file.h"
#include "screen/screen_format.h"
#include "setup/deduction_tables.h"
#include "setup/deduction_types.h"
#include "setup/pay_types.h"
#include "setup/wc_union_codes.h"
#include "setup/work_orders.h"

namespace {

// Opens a payroll company for export and import in two stages. open_csv_company picks the
// installation and dictionary, builds the form of the chosen file, opens the files and reads the
// payroll control values. prepare_rules comes second, because it uses the rules, form and control
// values set up there, and adds the screen formats and the files that the rules consult. Both
// stages work through the global `app`, whose application, company and program numbers must be set
// before the run-time calls that depend on them. Failures are written to standard error and give
// false.
constexpr char kPayroll[] = "QPAY";
// The longest time read_record_waiting goes on trying a locked record.
constexpr int64_t kWaitMs = 10000;

// Whether the open files hold every field of the form as the sources describe it.
bool installation_matches(const CsvCompany& c, std::string& problem) {
  // The form can span several files: its own and those of its line kinds. A line kind with file 0
  // has no file to check.
  std::vector<const FileDef*> files = {c.form.file};
  for (const CsvLineKind& k : c.form.lines)
    if (k.file != 0) files.push_back(c.dict->file(k.file));
  for (const FileDef* f : files) {
    for (const FieldDef& d : f->fields) {
      if (d.part != 2) continue;
      // Descriptors are looked up by open handle, so this check has to follow open_files.
      const FieldDescriptor* x = find_descriptor(PART_DATA, static_cast<int16_t>(d.number), c.handle(f->number));
      // A different type or width would make the values disagree with the bytes in the records, so
      // either one stops the work before a record is touched.
      if (x == nullptr || x->type != static_cast<uint8_t>(d.type) || x->length != d.width) {
        problem = "the installation's dictionary describes field " + std::to_string(d.number) + " of file " +
                  std::to_string(f->number) + " otherwise than the sources do";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Gives nullptr for a file without rules. csv_form is handed that as it is, but prepare_rules
// needs real rules and so suits only the files listed here.
const RecordRules* rules_of_file(int file) {
  switch (file) {
    case FILE_PAY_TYPES: return &pay_type_rules();
    case FILE_DEDUCTION_TABLES: return &deduction_table_rules();
    case FILE_DEDUCTION_TYPES: return &deduction_type_rules();
    case FILE_WC_UNION: return &wc_union_rules();
    case FILE_COST_CENTERS: return &work_order_rules();
    case FILE_EMPLOYEES: return &employee_rules();
    default: return nullptr;
  }
}

bool open_csv_company(const std::string& dir, const std::string& data, const std::string& company,
                      const std::string& file_text, CsvCompany& out) {
  if (!select_installation(dir)) return false;
  quiet_runtime();
  // Narrower than parse_companies, which also takes letters in a company number.
  if (company.size() != 2 || !std::isdigit(static_cast<unsigned char>(company[0])) ||
      !std::isdigit(static_cast<unsigned char>(company[1]))) {
    std::cerr << "qpay-admin: --company takes two digits, not \"" << company << "\"\n";
    return false;
  }
  if (!load_company_sources(sources_directory(data), out.sources)) return false;
  for (const auto& [name, d] : out.sources.dictionaries)
    if (d.application == kPayroll) out.dict = &d;
  // out.dict points into out.sources, so the sources must stay in place as long as the dictionary
  // is used.
  if (out.dict == nullptr) {
    std::cerr << "qpay-admin: the sources have no dictionary of " << kPayroll << "\n";
    return false;
  }
  out.file = csv_file_number(*out.dict, file_text);
  if (out.file == 0) {
    std::cerr << "qpay-admin: \"" << file_text << "\" names no set-up or employee file; one of";
    // The list offers main files only: indexes are no choice, and line files are handled through
    // their owners.
    for (const FileDef& f : out.dict->files)
      if (f.kind == 'M' && out.dict->line_file(f.number) == nullptr)
        std::cerr << " " << (f.number < 10 ? "0" : "") << f.number << " " << f.name;
    std::cerr << "\n";
    return false;
  }
  std::error_code ec;
  // create_company writes this file last, so its presence shows that the company was completed.
  if (!std::filesystem::exists(company_data_path(kPayroll, company), ec)) {
    std::cerr << "qpay-admin: there is no payroll company " << company << " in " << user_directory() << "\n";
    return false;
  }
  // Both copies include the terminating zero: five bytes for the application and three for the
  // company. open_files passes these fields to the run-time, so they must be set before it.
  std::memcpy(app.application_code, kPayroll, sizeof kPayroll);
  std::memcpy(app.company_number, company.c_str(), 3);
  out.rules = rules_of_file(out.file);
  std::string problem;
  if (!csv_form(*out.dict, out.file, out.rules, out.form, problem)) {
    std::cerr << "qpay-admin: " << problem << "\n";
    return false;
  }
  // The employee file is opened whatever file was chosen, because its header carries the payroll
  // control values. If it is also the chosen file, open_files drops the duplicate.
  std::vector<int> files = {FILE_EMPLOYEES, out.file};
  for (const IndexDef& x : out.dict->indexes)
    if (x.data_file == out.file) files.push_back(x.number);
  for (const CsvLineKind& k : out.form.lines)
    if (k.file != 0) files.push_back(k.file);
  std::string failed;
  int16_t result = out.open_files(files, failed);
  if (result != 0) {
    std::cerr << "qpay-admin: " << failed << ": cannot be opened: " << result_text(result) << "\n";
    return false;
  }
  if (!installation_matches(out, problem)) {
    std::cerr << "qpay-admin: " << problem << "\n";
    return false;
  }
  const int16_t employees = out.handle(FILE_EMPLOYEES);
  // The header must be the current record before read_payroll_control takes the values from it.
  result = read_record_waiting(PART_HEADER, 0, employees);
  if (result == 0) result = read_payroll_control(employees, true);
  if (result != 0) {
    std::cerr << "qpay-admin: the payroll control values cannot be read: " << result_text(result) << "\n";
    return false;
  }
  return true;
}

// Opens the files that are not open yet, so it can be called again with overlapping numbers. On
// failure it gives a nonzero result and the name in `failed`.
int16_t CsvCompany::open_files(std::vector<int> numbers, std::string& failed) {
  // Sorting brings equal numbers together, so comparing with the last entry is enough to drop
  // repeats. With file 3 already open, 12, 3, 12 leaves one entry, for 12.
  std::sort(numbers.begin(), numbers.end());
  std::vector<FileListEntry> list;
  for (int n : numbers)
    if (handle(n) < 0 && (list.empty() || list.back().file != -n))
      list.push_back(FileListEntry{static_cast<int16_t>(-n), 0, 0, &handles[static_cast<size_t>(n)]});
  if (list.empty()) return 0;
  list.push_back(FileListEntry{0, 0, 0, nullptr});
  // Moved into `lists` before opening, so the run-time works on the entries that are kept and not
  // on a local that ends with this call.
  lists.push_back(std::move(list));
  if (open_file_list(app.application_code, app.company_number, lists.back().data()) == 0) return 0;
  const OpenListFailure& why = last_open_failure();
  failed = why.name;
  return why.result != 0 ? why.result : -1;
}

namespace {

bool open_rule_files(CsvCompany& c) {
  std::vector<int> files;
  // Rule items of another application are passed over, because the files are opened under the
  // current application and company.
  for (const ScreenItem* item = screen_layout().items; item != nullptr && item->screen != kEndScreen; ++item) {
    const uint8_t kind = item->at(kRuleKind);
    if (item->type == ITEM_RULE && std::strchr("1VD2", kind) != nullptr &&
        std::memcmp(&item->at(kRuleApplication), app.application_code, 4) == 0)
      files.push_back(item->at(kRuleFile));
  }
  // The list ends at a zero and may be missing altogether; a serial file of 0 likewise means none.
  // Repeats of files found on the screens do no harm, as open_files skips them.
  for (const int16_t* f = c.rules->consults; f != nullptr && *f != 0; ++f) files.push_back(*f);
  if (c.rules->serial_file != 0) files.push_back(c.rules->serial_file);
  std::string failed;
  const int16_t result = c.open_files(files, failed);
  if (result != 0) {
    std::cerr << "qpay-admin: " << failed << ": cannot be opened: " << result_text(result) << "\n";
    return false;
  }
  if (c.rules->ledger && !open_ledger_files(c.ledger)) {
    std::cerr << "qpay-admin: the company is linked to general-ledger company " << payroll_control().gl_company
              << ", whose account files cannot be opened\n";
    return false;
  }
  return true;
}

// The text fields an entry field of the program's screens right-justifies.
void mark_right_justified(CsvForm& form) {
  for (const ScreenItem* item = screen_layout().items; item != nullptr && item->screen != kEndScreen; ++item) {
    if (item->type != ITEM_FIELD || item->at(kFieldSource) != 'D' || item->at(kFieldJustify) != 'R' ||
        item->at(kFieldPart) != PART_DATA || std::memcmp(&item->at(kFieldApplication), app.application_code, 4) != 0)
      continue;
    // The field number is stored in the item as a big-endian word. A negative column means the
    // form doesn't have the field.
    const int column = form.column(CsvColumn::FIELD, item->at(kFieldFile), get_be16(&item->at(kFieldNumber)));
    // Other types stay unmarked even where the screen justifies them to the right.
    if (column >= 0 && form.columns[static_cast<size_t>(column)].field->type == 'T')
      form.columns[static_cast<size_t>(column)].right_justified = true;
  }
}

}  // namespace

bool prepare_rules(CsvCompany& c) {
  // Must precede load_screen_formats, which takes no argument and loads the formats of the current
  // program.
  app.program_number = static_cast<uint8_t>(c.rules->program);
  const int16_t result = load_screen_formats();
  if (result != 0) {
    std::cerr << "qpay-admin: the screen formats of program " << c.rules->program << " cannot be loaded: "
              << result_text(result) << "\n";
    return false;
  }
  // Walks the screen layout for its files, so the formats have to be loaded by now.
  if (!open_rule_files(c)) return false;
  set_decimal_places(payroll_control().decimals_table + 1);
  if (c.rules->set_limits != nullptr)
    c.rules->set_limits([](int16_t file) { return find_open_file(app.application_code, app.company_number, file); });
  mark_right_justified(c.form);
  return true;
}

// Retries only while the record is locked; other results are returned at once. The time is checked
// after the attempt, so there is at least one, and FS_LOCKED comes back when the wait runs out.
int16_t read_record_waiting(int16_t part, int32_t record, int16_t handle) {
  const int64_t until = platform::monotonic_ms() + kWaitMs;
  for (;;) {
    // Set afresh for each attempt, because record_op takes the number by pointer and could change
    // it.
    int32_t number = record;
    const int16_t result = record_op(part, &number, handle, 'g');
    if (result != FS_LOCKED || platform::monotonic_ms() >= until) return result;
    // A pause of 20 ms allows at most about 500 attempts in the ten seconds.
    platform::sleep_micros(20000);
  }
}
