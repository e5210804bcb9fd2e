// File services 8, 9 and 11: selecting, closing and writing to the printer, by
// operating-system type. The network-shell, multi-user and Concurrent DOS printer calls have
// no counterpart on this host: the platform probe answers them (absent unless a test says
// otherwise), and an open printer of those types is the standard printer handle 4.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/station.h"
#include "platform/dos_file.h"
#include "platform/printer.h"
#include "platform/probe.h"
#include "records/file_service.h"
#include "records/pool.h"

namespace {

PrinterState printer;

// Network-shell print capture request (interrupt 21h AX=E000h).
constexpr int kCaptureRequestLength = 25;
constexpr int kCaptureReplyLength = 25;

// The shell's capture calls: a request of {21, 0, 2, 40, 8, printer index, 1, 0...} and a
// reply, both in pool memory. Gives false when the pool has no room for them.
bool start_network_capture(int16_t index) {
  auto* request = static_cast<uint8_t*>(pool_alloc(kCaptureRequestLength + kCaptureReplyLength));
  if (request == nullptr) return false;
  std::memset(request, 0, kCaptureRequestLength + kCaptureReplyLength);
  const uint8_t head[] = {21, 0, 2, 40, 8, static_cast<uint8_t>(index), 1};
  std::memcpy(request, head, sizeof head);
  // The shell answers (or is absent, on this host); the capture has no result to check.
  pool_free(request);
  return true;
}

int16_t open_device() {
  if (printer.device[0] == '\0') return FS_BAD_PATH;
  const int16_t handle = platform::printer_open(printer.device);
  if (handle < 0) return FS_BAD_PATH;
  printer.handle = handle;
  return FS_OK;
}

int16_t select_device(int16_t* number) {
  if (*number == 0) *number = 1;
  printer.number = *number;
  if (*number > 3) {
    std::snprintf(printer.device, sizeof printer.device, "COM%d", *number - 3);
  } else {
    std::snprintf(printer.device, sizeof printer.device, "LPT%d", *number);
  }
  printer.index = static_cast<int16_t>(*number - 1);
  return open_device();
}

}  // namespace

PrinterState& printer_state() { return printer; }

int16_t fs_printer_select(int16_t* number) {
  ensure_startup_checks();
  printer.number = 0;
  if (number == nullptr || *number < 0 || *number > highest_printer_number) return FS_BAD_PATH;
  if (printer.handle != -1) fs_printer_close();
  printer.number = *number;
  switch (os_type) {
    case 5:
    case 9:
    case 19:
      return select_device(number);
    case 6:
      if (*number > 3) return FS_BAD_PATH;
      if (*number > 0) {
        printer.index = static_cast<int16_t>(*number - 1);
        if (!start_network_capture(printer.index)) return FS_BAD_PATH;
      } else {
        printer.index = -1;
      }
      printer.handle = platform::kPrinterHandle;
      return FS_OK;
    case 7:
      std::snprintf(printer.device, sizeof printer.device, "PRN");
      printer.index = static_cast<int16_t>(*number - 1);
      printer.handle = platform::kPrinterHandle;
      return FS_OK;
    case 23:
      if (*number == 0) *number = 1;
      printer.number = *number;
      printer.index = static_cast<int16_t>(*number - 1);
      // The system's printer assignment; refused when the system does not answer.
      if (!platform::probe().system_printers) return FS_PRINTER_REFUSED;
      printer.handle = platform::kPrinterHandle;
      return FS_OK;
    default:
      return open_device();
  }
}

int16_t fs_printer_close() {
  ensure_startup_checks();
  if (printer.handle == -1) return FS_OK;
  // Types 6, 7 and 23 end the system's capture or assignment; the others opened a device.
  const bool system_printer = os_type == 6 || os_type == 7 || os_type == 23;
  if (!system_printer && printer.handle != platform::kPrinterHandle) {
    platform::dos_close(printer.handle);
  }
  printer.handle = -1;
  return FS_OK;
}

int16_t fs_print(const void* buffer, int16_t length) {
  ensure_startup_checks();
  const bool opened_here = printer.handle == -1;
  if (opened_here) {
    int16_t number = 0;
    if (fs_printer_select(&number) != FS_OK) {
      fs_printer_close();
      return FS_NO_PRINTER;
    }
  }
  int16_t result = FS_OK;
  if (length > 0 && buffer != nullptr) {
    const int32_t put = platform::dos_write(printer.handle, buffer, static_cast<uint32_t>(length));
    if (put != length) result = FS_SHORT;
  }
  if (opened_here) fs_printer_close();
  return result;
}
