#pragma once
// The two services of systemd-logind the program uses: a lock that keeps the machine from
// sleeping or shutting down while a drive's firmware is written, and the restart request.

#include <string>

namespace yfs {

// Holds a logind "block" inhibitor for as long as it lives; without logind it holds nothing.
class TShutdownInhibitor {
 public:
  explicit TShutdownInhibitor(const std::string& why);
  ~TShutdownInhibitor();
  TShutdownInhibitor(const TShutdownInhibitor&) = delete;
  TShutdownInhibitor& operator=(const TShutdownInhibitor&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Asks logind to reboot, letting it ask the user for the right to; false when logind is not
// there or refused.
bool LogindReboot(std::string& error);

}  // namespace yfs
