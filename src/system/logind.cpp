/*
 * Calls systemd-logind over the system bus with sd-bus: Inhibit for the inhibitor, whose lifetime
 * follows a duplicated descriptor, and Reboot for the restart.
 */
#include "system/logind.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <fcntl.h>

namespace yfs {

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

struct SBus {
  sd_bus* bus = nullptr;
  ~SBus() { sd_bus_unref(bus); }
};

}  // namespace

TShutdownInhibitor::TShutdownInhibitor(const std::string& why) {
  SBus b;
  if (sd_bus_open_system(&b.bus) < 0) return;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(b.bus, kService, kPath, kManager, "Inhibit", &error, &reply, "ssss",
                                   "shutdown:sleep:idle:handle-power-key", "yfsflash", why.c_str(), "block");
  if (r >= 0) {
    int fd = -1;
    // The descriptor belongs to the message: keep a copy of our own.
    if (sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0) fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
}

TShutdownInhibitor::~TShutdownInhibitor() {
  if (fd_ >= 0) ::close(fd_);
}

bool LogindReboot(std::string& message) {
  SBus b;
  if (sd_bus_open_system(&b.bus) < 0) {
    message = "no system bus";
    return false;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // The "b" argument 1 is the interactive flag, letting logind ask the user for authorization.
  const int r = sd_bus_call_method(b.bus, kService, kPath, kManager, "Reboot", &error, &reply, "b", 1);
  if (r < 0) message = error.message ? error.message : "logind refused";
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return r >= 0;
}

}  // namespace yfs
