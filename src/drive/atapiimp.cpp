/*
 * Sends packet commands to CD-ROM drives through an adapter layer's two entry points. A bound
 * layer gets one shared execute request block, a scan of every adapter, target and LUN into the
 * drive table, and drive 0 selected. Each command then goes through SendAtapiCommand, SelectDrive
 * and ExecuteCommand, which times, traces and remembers failures. ExecuteOnce fills the shared
 * block and waits up to 60 s for completion. The sense bytes of a command stay in that block until
 * the next command is sent, so GetSenseData must be called before then.
 */
#include "drive/atapiimp.h"

#include <cstring>

#include "firmware/inquiry_layout.h"

namespace yfs {

TAtapiImp::TAtapiImp(const SAdapterLayer& layer, IClock& clock, SOsVersionInfo version, ICommandTrace* trace)
    : layer_(layer), clock_(clock), version_(version), trace_(trace) {
  if (!layer_.Bound()) return;
  // Without this block, ExecuteCommand returns SS_ERR and GetSenseData returns zeros.
  execRequest_ = std::make_unique<SRB_ExecSCSICmd>();
  std::memset(execRequest_.get(), 0, sizeof(SRB_ExecSCSICmd));
  ScanDrives();
  SelectDrive(0);
}

TAtapiImp::~TAtapiImp() = default;

int TAtapiImp::ScanDrives() {
  driveCount_ = 0;
  // Only the low byte of the support information is used, as the adapter count.
  const uint8_t adapters = static_cast<uint8_t>(layer_.getSupportInfo() & 0xFF);
  for (unsigned ha = 0; ha < adapters; ++ha) {
    // Each adapter gets 8 × 8 device-type requests; two adapters mean 128 of them.
    for (uint8_t target = 0; target < 8; ++target) {
      for (uint8_t lun = 0; lun < 8; ++lun) {
        SRB_GDEVBlock request{};
        request.SRB_Cmd = SC_GET_DEV_TYPE;
        request.SRB_HaId = static_cast<uint8_t>(ha);
        request.SRB_Target = target;
        request.SRB_Lun = lun;
        layer_.sendCommand(&request);
        const uint64_t start = clock_.NowMs();
        while (request.SRB_Status == SS_PENDING) {
          // One request left pending for 10 s stops the whole scan, and the drives found so far
          // are kept.
          if (clock_.NowMs() - start >= kDeviceTypeTimeoutMs) return driveCount_;
          clock_.Sleep(10);
        }
        if (request.SRB_Status != SS_COMP || request.SRB_DeviceType != DTYPE_CDROM) continue;
        // Drives beyond the twentieth are skipped, but the scan goes on.
        if (driveCount_ >= kMaxDrives) continue;

        SAtapiDevice& device = driveTable_[driveCount_];
        device = SAtapiDevice{};
        device.adapter = static_cast<uint8_t>(ha);
        device.target = target;
        device.lun = lun;
        // Selecting the new entry sends the inquiry to it. Setting currentDrive_ to 0xFF makes its
        // trace record read as the scan's own, and calling ExecuteCommand directly avoids
        // IsValidDrive, since the count has not grown yet.
        SelectDrive(static_cast<EDriveIndex>(driveCount_));
        currentDrive_ = 0xFF;
        // INQUIRY with an allocation length of 0x24, which is 36 bytes, the size of the answer
        // buffer.
        const uint8_t inquiry[kPacketLength] = {0x12, 0x00, 0x00, 0x00, 0x24};
        uint8_t answer[36] = {};
        if (ExecuteCommand(inquiry, answer, sizeof answer, SRB_DIR_IN) == SS_COMP) {
          // Vendor, product and revision: how the drive list names the device.
          namespace I = inquiry_layout;
          // The name runs from the vendor field through the end of the revision field. If the
          // inquiry fails, the name stays empty, but the device is still counted.
          constexpr size_t kNameLength = I::kRevision.offset + I::kRevision.length - I::kVendor.offset;
          static_assert(kNameLength < sizeof device.name);
          std::memcpy(device.name, answer + I::kVendor.offset, kNameLength);
          device.name[kNameLength] = '\0';
        }
        ++driveCount_;
      }
    }
  }
  return driveCount_;
}

void TAtapiImp::SelectDrive(EDriveIndex drive) {
  if (drive >= kMaxDrives) return;
  currentAdapter_ = driveTable_[drive].adapter;
  currentTarget_ = driveTable_[drive].target;
  currentLun_ = driveTable_[drive].lun;
}

uint8_t TAtapiImp::ExecuteCommand(const uint8_t* packet, void* buffer, uint32_t length, uint8_t direction) {
  if (!execRequest_) return SS_ERR;
  const uint64_t start = clock_.NowMs();
  lastTimedOut_ = false;
  const uint8_t status = ExecuteOnce(packet, buffer, length, direction);
  SCommandRecord record;
  record.drive = currentDrive_;
  record.startMs = start;
  record.durationMs = clock_.NowMs() - start;
  std::memcpy(record.cdb.data(), packet, kPacketLength);
  record.direction = direction;
  record.length = length;
  record.status = status;
  record.timedOut = lastTimedOut_;
  // After success the sense array stays all zero, which the trace reads as "no sense".
  if (status != SS_COMP) std::memcpy(record.sense.data(), execRequest_->SenseArea, kSenseLength);
  if (trace_) trace_->Record(record);
  // Opcode 0x00 is TEST UNIT READY, whose failures are left out of lastFailed_.
  if (status != SS_COMP && packet[0] != 0x00) lastFailed_ = record;
  return status;
}

uint8_t TAtapiImp::ExecuteOnce(const uint8_t* packet, void* buffer, uint32_t length, uint8_t direction) {
  TCompletionEvent event;
  SRB_ExecSCSICmd& r = *execRequest_;
  // Zeroing sets the status back to SS_PENDING and clears the previous command's sense area.
  std::memset(&r, 0, sizeof r);
  r.SRB_Cmd = SC_EXEC_SCSI_CMD;
  r.SRB_HaId = currentAdapter_;
  r.SRB_Flags = static_cast<uint8_t>(direction | SRB_EVENT_NOTIFY);
  r.SRB_Target = currentTarget_;
  r.SRB_Lun = currentLun_;
  r.SRB_BufLen = length;
  r.SRB_BufPointer = static_cast<uint8_t*>(buffer);
  r.SRB_SenseLen = kSenseLength;
  r.SRB_CDBLen = kPacketLength;
  r.SRB_PostProc = &event;
  std::memcpy(r.CDBByte, packet, kPacketLength);

  layer_.sendCommand(&r);
  // A layer that finishes at once leaves a final status, and the wait is skipped.
  if (r.SRB_Status != SS_PENDING) return r.SRB_Status;

  // When the 60 s wait runs out, the request is aborted and the command is reported as SS_ERR with
  // timedOut set.
  if (clock_.WaitForEvent(event, kCommandTimeoutMs)) return r.SRB_Status;
  AbortCommand(&r);
  lastTimedOut_ = true;
  return SS_ERR;
}

void TAtapiImp::AbortCommand(SRB_ExecSCSICmd* request) {
  SRB_Abort abort{};
  abort.SRB_Cmd = SC_ABORT_SRB;
  abort.SRB_HaId = currentAdapter_;
  abort.SRB_ToAbort = request;
  layer_.sendCommand(&abort);
}

// The 16-bit length limits one transfer to 65535 bytes. currentDrive_ makes the record name this
// drive.
bool TAtapiImp::SendAtapiCommand(EDriveIndex drive, const uint8_t* packet, void* buffer, uint16_t length,
                                 uint8_t direction) {
  if (!IsValidDrive(drive)) return false;
  SelectDrive(drive);
  currentDrive_ = drive;
  return ExecuteCommand(packet, buffer, length, direction) == SS_COMP;
}

uint8_t TAtapiImp::GetSenseData(uint8_t* dest18) const {
  if (!execRequest_) {
    std::memset(dest18, 0, kSenseLength);
    return 0;
  }
  std::memcpy(dest18, execRequest_->SenseArea, kSenseLength);
  // Byte 2 is returned as stored; its low nibble is the sense key.
  return dest18[2];
}

}  // namespace yfs
