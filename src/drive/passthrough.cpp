/*
 * Emulates an ASPI adapter layer over Linux SG_IO. ScanDriveLetters probes /dev/sr0 onward once
 * and gives each drive that answers an inquiry its own adapter number; SendCommand then dispatches
 * request blocks to adapter inquiry, device type or command execution. Every device access runs
 * under the drive's shared lock, taken by ShareDrive and released by an SUnshare guard on scope
 * exit. Execute keeps one descriptor per slot between commands and drops it after transport
 * failures, stale errors or an exclusivity change, so the next command reopens it. Problems are
 * reported once per drive and kind, to the error stream and an optional listener.
 */
#include "drive/passthrough.h"

#include <cerrno>
#include <cstring>

#include "system/drive_locks.h"

namespace yfs {

namespace {

constexpr int kReportPermission = 0;
constexpr int kReportRawIo = 1;
constexpr int kReportHeld = 2;
constexpr int kReportTransport = 3;

// Matches the device numbering: letter 4 gives "sr2", the key for /dev/sr2.
std::string LockKeyForLetter(int letter) { return "sr" + std::to_string(letter - kFirstLetter); }

// The errors by which Linux says that a device handle went stale or its device vanished; they
// take the place of a changed medium and an invalid handle.
bool IsStaleDeviceError(int err) { return err == ENODEV || err == ENXIO || err == ENOENT || err == EBADF; }

// StatusError and SenseError are answers from the drive itself and do not count here.
bool IsTransportFailure(ESgOutcome outcome) {
  return outcome == ESgOutcome::OsError || outcome == ESgOutcome::HostError || outcome == ESgOutcome::DriverError;
}

// Set by BindPassThrough; the only object the two process-wide entry points reach.
TPassThrough* gPassThrough = nullptr;

}  // namespace

// Letter 2 gives /dev/sr0, letter 25 gives /dev/sr23.
std::string DevicePathForLetter(int letter) { return "/dev/sr" + std::to_string(letter - kFirstLetter); }

TPassThrough::TPassThrough(IDeviceOps& ops, IClock& clock, std::ostream& err, const SPassThroughTexts& texts,
                           ICommandTrace* trace)
    : ops_(ops), clock_(clock), err_(err), texts_(texts), trace_(trace) {
  for (auto& slot : slots_) slot.handle = -1;
  // A drive that comes to be held alone, or stops being so, is opened again the new way.
  TDriveLocks::Instance().OnExclusiveChange([this](const std::string& key) {
    for (int letter = kFirstLetter; letter < kLetterCount; ++letter) {
      // Only closes the descriptor: the next Execute reopens it through OpenDriveDevice, which
      // reads HeldExclusively again and chooses O_EXCL accordingly.
      if (LockKeyForLetter(letter) == key && slots_[letter].handle >= 0) {
        ops_.Close(slots_[letter].handle);
        slots_[letter].handle = -1;
      }
    }
  });
}

TPassThrough::~TPassThrough() {
  CloseAll();
  // Cleared so the lock registry cannot call into this object once it is destroyed.
  TDriveLocks::Instance().OnExclusiveChange(nullptr);
}

void TPassThrough::CloseAll() {
  for (auto& slot : slots_) CloseSlot(slot);
}

void TPassThrough::CloseSlot(SPassThroughDrive& slot) {
  if (slot.handle >= 0) ops_.Close(slot.handle);
  slot.handle = -1;
}

bool TPassThrough::ShareDrive(int letter) {
  // Already held by this object, as when Execute's retry runs ProbeDrive, so no second Acquire.
  if (shared_[letter]) return true;
  // Acquire yields a holder only when it refuses; an empty result means the shared lock is now
  // held.
  if (const auto holder = TDriveLocks::Instance().Acquire(LockKeyForLetter(letter), false)) {
    ReportOnce(letter, kReportHeld, texts_.heldElsewhere(DevicePathForLetter(letter), *holder));
    return false;
  }
  shared_[letter] = true;
  return true;
}

void TPassThrough::UnshareDrive(int letter) {
  if (!shared_[letter]) return;
  TDriveLocks::Instance().ReleaseShared(LockKeyForLetter(letter));
  shared_[letter] = false;
}

void TPassThrough::ReportOnce(int letter, int kind, const std::string& line) {
  // Keyed by (letter, kind), so a drive that keeps failing the same way prints one line for the
  // object's whole life.
  if (!reported_.insert({letter, kind}).second) return;
  err_ << texts_.program << line << '\n';
  reports_.push_back(line);
  if (reportListener_) reportListener_(reports_.back());
}

void TPassThrough::OnReport(std::function<void(const std::string&)> listener) {
  reportListener_ = std::move(listener);
  if (reportListener_) {
    // Replays earlier reports so a listener set after the scan misses none.
    for (const auto& line : reports_) reportListener_(line);
  }
}

int TPassThrough::OpenDriveDevice(int letter) {
  const std::string path = DevicePathForLetter(letter);
  // Held alone for an update, the device is kept from mounts and other exclusive openers too.
  const bool exclusive = TDriveLocks::Instance().HeldExclusively(LockKeyForLetter(letter));
  // Linux stands for the newer NT family on every kernel: read and write access first.
  bool writeAccess = true;
  int err = 0;
  const uint64_t start = clock_.NowMs();
  for (;;) {
    const int fd = ops_.Open(path, writeAccess, exclusive, err);
    if (fd >= 0) return fd;
    // Only a device that someone else holds for a moment opens on a later attempt; a missing
    // device or a refused permission stays so, and ten seconds for each would stall start-up.
    if (err != EBUSY && err != EAGAIN && err != EINTR) break;
    if (clock_.NowMs() - start >= kOpenRetryMs) break;
    // A short pause between attempts, so that the retry does not burn a core for ten seconds.
    clock_.Sleep(kOpenRetryPauseMs);
  }
  // Kept because the second Open overwrites err, and the report names the read-write refusal.
  const int firstErr = err;
  // The other access mode gets a single attempt, without the retry loop.
  writeAccess = !writeAccess;
  const int fd = ops_.Open(path, writeAccess, exclusive, err);
  if (fd >= 0) return fd;
  // Only permission refusals are reported; a missing or busy device stays silent.
  if (firstErr == EACCES || firstErr == EPERM) {
    ReportOnce(letter, kReportPermission, texts_.cannotOpen(path, firstErr));
  }
  return -1;
}

void TPassThrough::ProbeDrive(int letter, SPassThroughDrive& slot) {
  // With the lock refused the slot stays untouched, so the drive is not listed.
  if (!ShareDrive(letter)) return;
  // Releases the lock on every return path below.
  const SUnshare unshare{*this, letter};
  const int fd = OpenDriveDevice(letter);
  if (fd < 0) return;
  uint8_t cdb[6];
  uint8_t data[kProbeLength];
  uint8_t sense[kSgSenseCapacity];
  sg_io_hdr_t hdr = BuildProbeRequest(cdb, data, sense);
  int err = 0;
  const uint64_t start = clock_.NowMs();
  const int rc = ops_.SgIo(fd, hdr, err);
  // A failed ioctl passes its errno, so OsError outranks anything in the header.
  const ESgOutcome outcome = InterpretSgResult(rc < 0 ? err : 0, hdr, sense);
  if (trace_) {
    SCommandRecord record;
    record.drive = kScanTraceDrive;
    record.startMs = start;
    record.durationMs = clock_.NowMs() - start;
    std::memcpy(record.cdb.data(), cdb, sizeof cdb);
    record.direction = SRB_DIR_IN;
    record.length = kProbeLength;
    record.status = outcome == ESgOutcome::Ok ? SS_COMP : SS_ERR;
    if (outcome != ESgOutcome::Ok) std::memcpy(record.sense.data(), sense, record.sense.size());
    trace_->Record(record);
  }
  // A drive that answered with a bad status or sense still exists and is kept; rc < 0 always reads
  // as OsError.
  if (rc < 0 || outcome == ESgOutcome::HostError || outcome == ESgOutcome::DriverError) {
    ops_.Close(fd);
    return;
  }
  // Only the first 36 bytes of the 100-byte answer are kept.
  std::memcpy(slot.inquiry, data, sizeof slot.inquiry);
  slot.inUse = 1;
  slot.target = 0;
  slot.lun = 0;
  slot.letter = static_cast<uint8_t>(letter);
  // The probe's descriptor is closed here; Execute opens its own on first use.
  slot.handle = -1;
  ops_.Close(fd);
}

int TPassThrough::ScanDriveLetters() {
  // A second call returns 0 without rescanning, so adapter numbers stay stable.
  if (scanDone_) return 0;
  // Closes open descriptors before the reset below discards their handles.
  CloseAll();
  adapterCount_ = 0;
  slots_ = {};
  for (auto& slot : slots_) slot.handle = -1;
  int found = 0;
  for (int letter = kFirstLetter; letter < kLetterCount; ++letter) {
    SPassThroughDrive& slot = slots_[letter];
    if (ops_.IsCdromDevice(DevicePathForLetter(letter))) ProbeDrive(letter, slot);
    if (slot.inUse) {
      // Adapters are numbered in device order without gaps: drives at sr0 and sr3 become adapters
      // 0 and 1.
      slot.adapter = static_cast<uint8_t>(found);
      ++found;
    }
  }
  adapterCount_ = CountAdapters();
  scanDone_ = true;
  return found;
}

uint8_t TPassThrough::CountAdapters() const {
  // 256 entries cover every uint8_t adapter value; entry 0 is marked even when no drive was found,
  // so after a scan the count is at least 1 (no drives gives 1, two drives give 2).
  bool marked[256] = {};
  marked[0] = true;
  for (const auto& slot : slots_) {
    if (slot.inUse) marked[slot.adapter] = true;
  }
  int count = 0;
  for (bool m : marked) count += m ? 1 : 0;
  return static_cast<uint8_t>(count);
}

uint32_t TPassThrough::GetSupportInfo() const {
  // Only before a scan is the count 0; the status goes in the second byte and the count in the low
  // byte.
  if (adapterCount_ == 0) return static_cast<uint32_t>(SS_NO_ADAPTERS) << 8;
  return (static_cast<uint32_t>(SS_COMP) << 8) + adapterCount_;
}

int TPassThrough::FindDriveSlot(uint8_t adapter, uint8_t target, uint8_t lun) const {
  for (int letter = kFirstLetter; letter < kLetterCount; ++letter) {
    const auto& slot = slots_[letter];
    if (slot.inUse && slot.adapter == adapter && slot.target == target && slot.lun == lun) return letter;
  }
  // 0 means not found, since no valid letter lies below kFirstLetter.
  return 0;
}

uint8_t TPassThrough::HostAdapterInquiry(SRB_HAInquiry& request) const {
  request.HA_Count = adapterCount_;
  // HA_Count is filled even when the adapter id is refused.
  if (request.SRB_HaId >= adapterCount_) {
    request.SRB_Status = SS_INVALID_HA;
    return SS_INVALID_HA;
  }
  request.HA_SCSI_ID = 7;
  std::memcpy(request.HA_ManagerId, "TQASPI v0.000001", 16);
  std::memcpy(request.HA_Identifier, "SCSI Adapter    ", 16);
  // Adapter 3 gives "SCSI Adapter 3  ".
  request.HA_Identifier[13] = static_cast<char>('0' + request.SRB_HaId);
  std::memset(request.HA_Unique, 0, sizeof request.HA_Unique);
  request.HA_Unique[3] = 8;
  const uint32_t maxTransfer = 65536;
  // Stored little-endian: 65536 becomes 00 00 01 00 in bytes 4 to 7.
  for (int i = 0; i < 4; ++i) request.HA_Unique[4 + i] = static_cast<uint8_t>(maxTransfer >> (8 * i));
  request.SRB_Status = SS_COMP;
  return SS_COMP;
}

uint8_t TPassThrough::DeviceType(SRB_GDEVBlock& request) const {
  request.SRB_Status = SS_NO_DEVICE;
  if (FindDriveSlot(request.SRB_HaId, request.SRB_Target, request.SRB_Lun) != 0) request.SRB_Status = SS_COMP;
  request.SRB_DeviceType = request.SRB_Status == SS_COMP ? DTYPE_CDROM : DTYPE_NONE;
  return request.SRB_Status;
}

uint8_t TPassThrough::Execute(SRB_ExecSCSICmd& request, bool retry) {
  const int letter = FindDriveSlot(request.SRB_HaId, request.SRB_Target, request.SRB_Lun);
  if (letter == 0) {
    request.SRB_Status = SS_ERR;
    return SS_ERR;
  }
  SPassThroughDrive& slot = slots_[letter];
  if (!ShareDrive(letter)) {
    request.SRB_Status = SS_ERR;
    return SS_ERR;
  }
  const SUnshare unshare{*this, letter};
  // Opens on first use or after a close; a failed open leaves the handle at -1.
  if (slot.handle < 0) slot.handle = OpenDriveDevice(letter);

  uint8_t cdb[16];
  uint8_t sense[kSgSenseCapacity];
  sg_io_hdr_t hdr = BuildExecRequest(request, cdb, sense);
  // EBADF makes a device that could not be opened count as stale, so it takes the
  // reprobe-and-retry path below.
  int err = EBADF;
  const int rc = slot.handle >= 0 ? ops_.SgIo(slot.handle, hdr, err) : -1;
  // Copied before the outcome is known, so the caller gets the sense buffer even on success.
  std::memcpy(request.SenseArea, sense, kSenseLength);
  const ESgOutcome outcome = InterpretSgResult(rc < 0 ? err : 0, hdr, sense);

  if (outcome == ESgOutcome::Ok) {
    request.SRB_Status = SS_COMP;
    return SS_COMP;
  }
  request.SRB_Status = SS_ERR;
  request.SRB_TargStat = SS_ERR;
  if (outcome == ESgOutcome::OsError && err == EPERM) {
    // The kernel lets anyone who may open the device send the commands of its read-safe list;
    // everything else, WRITE BUFFER and the vendor commands 0xFA and 0xFD among them, needs the
    // capability.
    ReportOnce(letter, kReportRawIo, texts_.needsRawIo(DevicePathForLetter(letter), request.CDBByte[0]));
  }
  // EPERM is reported above and stale errors are retried below, so neither gets a transport
  // report.
  if (IsTransportFailure(outcome) && !(outcome == ESgOutcome::OsError && (err == EPERM || IsStaleDeviceError(err)))) {
    // Below the drive: nothing in the sense data says why, so the layer that failed is named.
    const SSgFailure failure{request.CDBByte[0], outcome, outcome == ESgOutcome::OsError ? err : 0,
                             static_cast<uint8_t>(hdr.host_status), static_cast<uint8_t>(hdr.driver_status)};
    ReportOnce(letter, kReportTransport, texts_.transportFailure(DevicePathForLetter(letter), failure));
  }
  // Retries once, since the recursive call passes true. ProbeDrive's guard releases the lock when
  // it returns, and the retried Execute takes it again. ProbeDrive leaves slot.adapter unchanged,
  // so FindDriveSlot finds the same letter.
  if (!retry && outcome == ESgOutcome::OsError && IsStaleDeviceError(err)) {
    CloseSlot(slot);
    ProbeDrive(letter, slot);
    return Execute(request, true);
  }
  // A device that failed below the SCSI level is opened afresh for the next command.
  if (IsTransportFailure(outcome)) CloseSlot(slot);
  return SS_ERR;
}

uint8_t TPassThrough::SendCommand(void* request) {
  if (request == nullptr) return SS_ERR;
  // SRB_Cmd is read through the common header; the block must be the type its SRB_Cmd names.
  auto* header = static_cast<SRB_Header*>(request);
  switch (header->SRB_Cmd) {
    case SC_HA_INQUIRY:
      return HostAdapterInquiry(*static_cast<SRB_HAInquiry*>(request));
    case SC_GET_DEV_TYPE:
      return DeviceType(*static_cast<SRB_GDEVBlock*>(request));
    case SC_EXEC_SCSI_CMD:
      return Execute(*static_cast<SRB_ExecSCSICmd*>(request), false);
    default:
      header->SRB_Status = SS_ERR;
      return SS_ERR;
  }
}

SAdapterLayer BindPassThrough(TPassThrough* passThrough) {
  gPassThrough = passThrough;
  // A null object unbinds: the entry points then report no adapters and SS_ERR.
  if (passThrough == nullptr) return {};
  return {&EmulatedGetASPI32SupportInfo, &EmulatedSendASPI32Command};
}

uint32_t EmulatedGetASPI32SupportInfo() {
  return gPassThrough ? gPassThrough->GetSupportInfo() : static_cast<uint32_t>(SS_NO_ADAPTERS) << 8;
}

uint32_t EmulatedSendASPI32Command(void* request) {
  if (gPassThrough == nullptr) return SS_ERR;
  return gPassThrough->SendCommand(request);
}

}  // namespace yfs
