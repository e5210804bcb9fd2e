// The maintenance frame: the parts of every set-up program's life that do not depend on
// which file it keeps, and the Add/Change flow over the program's steps.
#include "payroll/maintenance_frame.h"

#include <cstring>

#include "core/app_state.h"
#include "core/format.h"
#include "core/process.h"
#include "core/show_message.h"
#include "payroll/action_bar.h"
#include "payroll/control_values.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/screen_format.h"
#include "shell/company.h"
#include "shell/header_menu.h"

void start_maintenance_program(const ProgramIdentity& identity) {
  std::memcpy(app.application_code, "QPAY", 5);
  format_string(app.version_text, "%s", identity.version);
  format_string(app.program_title, "%s", identity.title);
  app.program_number = identity.number;
  program_start();
  if (load_screen_formats() != 0) {
    char menu[] = "P00";
    request_program(menu);
  }
  draw_header(0);
}

void read_control_values(bool with_class_2) {
  int16_t handle = -1;
  FileListEntry list[] = {{FILE_EMPLOYEES, 1, 0, &handle}, {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, list);
  int16_t result = read_payroll_control(handle, with_class_2);
  if (result != 0) report_record_error(result, handle);
  close_file_list(list);
}

int32_t read_capacity(int16_t handle) {
  int32_t header = 0;
  // Keyed adds hold a file's header for the length of the add; the capacity is worth the
  // wait, where 0 would refuse every number that refers to the file.
  if (record_op(PART_HEADER, &header, handle, 'G') != 0) return 0;
  int32_t capacity = 0;
  field_get(PART_HEADER, FIELD_CAPACITY, &capacity, handle);
  return capacity;
}

void format_capacity(char* text, int32_t capacity) {
  format_string(text, 12, "%ld)", static_cast<long>(capacity));
}

void edit_records(const EditedFile& file, const EditPath& path, bool adding) {
  for (;;) {
    int32_t record = 0;
    bool locked = false;
    if (file.choose(file.file, adding, &record, &locked) == STEP_BACK) return;
    if (adding && path.new_record != nullptr) path.new_record();
    StepWalk walk = step_walk(path.steps, kFirstDataStep, path.count);
    bool written = false;
    while (!written) {
      if (walk_steps(walk) == STEP_BACK) break;
      if (!confirmed()) {
        walk.step = path.refused_step != 0 ? path.refused_step : kFirstDataStep;
        walk.state = 0;
        continue;
      }
      if (path.store != nullptr) path.store();
      written = true;
    }
    if (!written) {
      if (locked) unlock_record(record, file.handle);
      file.clear_screens(file.file);
      continue;
    }
    const bool go_on = file.write(file.file, adding, record);
    file.clear_screens(file.file);
    if (!go_on) return;
  }
}

bool delete_selected(int16_t handle, int32_t record, bool browsed, const DeleteChecks& checks,
                     void (*clear_screens)()) {
  // Without the question a browsed record would go unseen: it is shown for RTN first.
  const bool shown_only = browsed && !sure_mode();
  const int16_t kept = shown_only || checks.undeletable == nullptr ? 0 : checks.undeletable(record);
  if (kept != 0) show_message(0, kept, "");
  if (!shown_only && kept == 0 && confirmed() &&
      (checks.deleting == nullptr || checks.deleting(record) == 0))
    record_op(PART_DATA, &record, handle, 'D');
  const int16_t released = unlock_record(record, handle);
  if (released != 0) {
    char name[16] = {};
    if (const OpenFile* file = open_file(handle))
      format_string(name, "%s%s%02d.DAT", file->application, file->company, file->file_number);
    show_message(0, released, name);
  }
  if (!shown_only) clear_screens();
  return shown_only;
}
