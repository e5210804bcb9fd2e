// Starting the product's programs by name: the launcher and the product shell find a
// program in the current directory first, then in the APROGS directory.
#pragma once

// Replaces the process by `program` (NAME.EXE or NAME) with `argv`, looked for as given and
// then, for a name without a directory, in APROGS. Gives only when both failed, with the
// error of the last attempt kept (platform::last_errno).
void launch_program(const char* program, char* const argv[]);
// The six-character program identifier of an overlay request ("QPAY06" of QPAY0602.OVR),
// or "" when the request is too short to hold one. `id` holds 7 bytes.
void request_program_id(const char* request, char* id);
