/*
 * Puts each command record into words: one trace line per command, and a single sentence for the
 * command an update failed on. The outcome is classed in a fixed order: completed, then timed out,
 * then sense present, then transport error. TFileTrace writes one formatted line per record and
 * flushes it.
 */
#include "drive/command_trace.h"

namespace yfs {

namespace {

const char* SenseKeyName(uint8_t key) {
  static const char* names[16] = {"NO SENSE",       "RECOVERED ERROR", "NOT READY",      "MEDIUM ERROR",
                                  "HARDWARE ERROR", "ILLEGAL REQUEST", "UNIT ATTENTION", "DATA PROTECT",
                                  "BLANK CHECK",    "VENDOR SPECIFIC", "COPY ABORTED",   "ABORTED COMMAND",
                                  "EQUAL",          "VOLUME OVERFLOW", "MISCOMPARE",     "COMPLETED"};
  // Only the low nibble selects a name, so any byte maps to one of the 16.
  return names[key & 0x0F];
}

std::string HexBytes(const uint8_t* bytes, size_t count) {
  std::string text;
  char hex[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    text += (i ? " " : "") + std::string(hex);
  }
  return text;
}

std::string Transfer(const SCommandRecord& r) {
  if (r.direction & SRB_DIR_IN) return "data in, " + std::to_string(r.length) + " bytes";
  if (r.direction & SRB_DIR_OUT) return "data out, " + std::to_string(r.length) + " bytes";
  return "no data";
}

// Any non-zero byte counts. ExecuteCommand copies sense only for failed commands.
bool HasSense(const SCommandRecord& r) {
  for (uint8_t b : r.sense) {
    if (b) return true;
  }
  return false;
}

}  // namespace

std::string OutcomeClass(const SCommandRecord& r) {
  if (r.Succeeded()) return "completed";
  // Timeout is tested before sense, so an aborted command is reported as aborted whatever its
  // sense bytes hold.
  if (r.timedOut) return "no answer within 60 s (aborted)";
  if (HasSense(r)) return "check condition";
  return "failed without sense data (a transport or system error)";
}

std::string FormatCommandRecord(const SCommandRecord& r) {
  char head[64];
  // With startMs 12345, the head reads "        12.345 drive 0: ", the seconds right-aligned in
  // ten columns.
  const std::string who = r.drive == kScanTraceDrive ? std::string("scan") : "drive " + std::to_string(r.drive);
  std::snprintf(head, sizeof head, "%10llu.%03llu %s: ", static_cast<unsigned long long>(r.startMs / 1000),
                static_cast<unsigned long long>(r.startMs % 1000), who.c_str());
  std::string line = head + HexBytes(r.cdb.data(), r.cdb.size()) + " | " + Transfer(r) + " | " +
                     std::to_string(r.durationMs) + " ms | " + OutcomeClass(r);
  // Sense is added for any failed command with non-zero sense, a timed-out one included.
  if (!r.Succeeded() && HasSense(r)) line += " | sense " + HexBytes(r.sense.data(), r.sense.size());
  return line;
}

std::string DescribeFailedCommand(const SCommandRecord& r) {
  std::string text = "command " + HexBytes(r.cdb.data(), r.cdb.size()) + " (" + Transfer(r) + ") to drive " +
                     std::to_string(r.drive) + ": " + OutcomeClass(r);
  if (!r.Succeeded() && !r.timedOut && HasSense(r)) {
    char sense[96];
    // Sense byte 2 = 0x05, byte 12 = 0x24, byte 13 = 0x00 gives ", sense key 5 (ILLEGAL REQUEST),
    // ASC 24, ASCQ 00".
    std::snprintf(sense, sizeof sense, ", sense key %X (%s), ASC %02X, ASCQ %02X", r.sense[2] & 0x0F,
                  SenseKeyName(r.sense[2]), r.sense[12], r.sense[13]);
    text += sense;
  }
  return text;
}

void TFileTrace::Record(const SCommandRecord& record) {
  std::fprintf(file_, "%s\n", FormatCommandRecord(record).c_str());
  // Flushing after every line keeps the file complete up to the last command.
  std::fflush(file_);
}

}  // namespace yfs
