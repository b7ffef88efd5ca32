/*
 * Routes the two adapter-layer entry points to one bound TSimAdapter and turns its request blocks
 * into calls on simulated drives. BindSimAdapter stores the adapter in a file-wide pointer, and
 * while that pointer is null the free functions answer as if no adapter existed. SendCommand reads
 * the command code from the common header and casts the request to the matching block type.
 * Execute requests go to the addressed drive and either finish at once or stay pending until a
 * clock callback completes them or an abort retires them.
 */
#include "sim/sim_adapter.h"

#include <cstring>

namespace yfs {

namespace {

TSimAdapter* gSimAdapter = nullptr;

uint32_t SimGetSupportInfo() {
  // The status sits in bits 8 to 15 and the adapter count in the low byte; with nothing bound the
  // status says no adapters and the count is zero.
  return gSimAdapter ? gSimAdapter->GetSupportInfo() : static_cast<uint32_t>(SS_NO_ADAPTERS) << 8;
}

uint32_t SimSendCommand(void* request) { return gSimAdapter ? gSimAdapter->SendCommand(request) : SS_ERR; }

}  // namespace

// Passing nullptr unbinds and returns an empty layer, which TSimBinding's destructor relies on.
SAdapterLayer BindSimAdapter(TSimAdapter* adapter) {
  gSimAdapter = adapter;
  if (adapter == nullptr) return {};
  return {&SimGetSupportInfo, &SimSendCommand};
}

TSimDrive& TSimAdapter::AddDrive(SSimDriveConfig config) {
  drives_.push_back(std::make_unique<TSimDrive>(std::move(config)));
  return *drives_.back();
}

uint32_t TSimAdapter::GetSupportInfo() const {
  if (drives_.empty()) return static_cast<uint32_t>(SS_NO_ADAPTERS) << 8;
  // For example, nine drives give AdapterCount 2, so the result is SS_COMP << 8 | 2.
  return (static_cast<uint32_t>(SS_COMP) << 8) | AdapterCount();
}

TSimDrive* TSimAdapter::DriveAt(uint8_t adapter, uint8_t target, uint8_t lun) {
  if (lun != 0 || target >= 8) return nullptr;
  // Adapter 1, target 3 maps to drive 11; a target of 8 or more is refused above, so targets never
  // spill into the next adapter.
  const size_t index = static_cast<size_t>(adapter) * 8 + target;
  return index < drives_.size() ? drives_[index].get() : nullptr;
}

uint8_t TSimAdapter::SendCommand(void* request) {
  if (request == nullptr) return SS_ERR;
  auto* header = static_cast<SRB_Header*>(request);
  switch (header->SRB_Cmd) {
    case SC_HA_INQUIRY: {
      auto& r = *static_cast<SRB_HAInquiry*>(request);
      r.HA_Count = AdapterCount();
      // HA_Count is filled in even when the adapter asked for does not exist.
      if (r.SRB_HaId >= AdapterCount()) return r.SRB_Status = SS_INVALID_HA;
      r.HA_SCSI_ID = 7;
      std::memcpy(r.HA_ManagerId, "YFSFLASH SIMUL  ", 16);
      std::memcpy(r.HA_Identifier, "SIM Adapter     ", 16);
      return r.SRB_Status = SS_COMP;
    }
    case SC_GET_DEV_TYPE: {
      auto& r = *static_cast<SRB_GDEVBlock*>(request);
      TSimDrive* drive = DriveAt(r.SRB_HaId, r.SRB_Target, r.SRB_Lun);
      r.SRB_DeviceType = drive ? drive->Config().deviceType : DTYPE_NONE;
      return r.SRB_Status = drive ? SS_COMP : SS_NO_DEVICE;
    }
    case SC_EXEC_SCSI_CMD:
      return Execute(*static_cast<SRB_ExecSCSICmd*>(request));
    case SC_ABORT_SRB: {
      auto& r = *static_cast<SRB_Abort*>(request);
      aborts_.push_back(r.SRB_ToAbort);
      // Clearing pending_ makes a completion already scheduled for this request return without
      // touching it.
      if (pending_ == r.SRB_ToAbort) pending_ = nullptr;
      return r.SRB_Status = SS_COMP;
    }
    default:
      return header->SRB_Status = SS_ERR;
  }
}

uint8_t TSimAdapter::Execute(SRB_ExecSCSICmd& r) {
  TSimDrive* drive = DriveAt(r.SRB_HaId, r.SRB_Target, r.SRB_Lun);
  if (drive == nullptr) return r.SRB_Status = SS_NO_DEVICE;
  uint8_t sense[kSenseLength];
  const uint8_t direction = r.SRB_Flags & (SRB_DIR_IN | SRB_DIR_OUT);
  const ESimResult result = drive->Execute(r.CDBByte, r.SRB_BufPointer, r.SRB_BufLen, direction, sense);
  // A hanging drive leaves the request pending with no completion scheduled; only an abort clears
  // pending_.
  if (result == ESimResult::Hang) {
    pending_ = &r;
    ++pendingGeneration_;
    return r.SRB_Status = SS_PENDING;
  }
  const uint8_t status = result == ESimResult::Good ? SS_COMP : SS_ERR;
  // Only as many sense bytes as both the caller's buffer and the drive's sense hold are copied.
  const size_t senseBytes = std::min<size_t>(r.SRB_SenseLen, kSenseLength);
  if (!completionDelay_) {
    std::memcpy(r.SenseArea, sense, senseBytes);
    if (status != SS_COMP) r.SRB_TargStat = 0x02;  // CHECK CONDITION
    return r.SRB_Status = status;
  }
  // Completed later, as an asynchronous layer does: the status stays pending until then.
  r.SRB_Status = SS_PENDING;
  pending_ = &r;
  // The generation ties the callback to this submission, so a callback left from an earlier
  // submission of the same request block finds a newer number and does nothing.
  const uint64_t generation = ++pendingGeneration_;
  // Sense is copied by value because the local array is gone when the callback runs.
  std::array<uint8_t, kSenseLength> senseCopy;
  std::memcpy(senseCopy.data(), sense, kSenseLength);
  clock_.Schedule(*completionDelay_, [this, &r, generation, status, senseCopy, senseBytes] {
    if (pending_ != &r || pendingGeneration_ != generation) return;  // aborted meanwhile
    pending_ = nullptr;
    std::memcpy(r.SenseArea, senseCopy.data(), senseBytes);
    if (status != SS_COMP) r.SRB_TargStat = 0x02;
    r.SRB_Status = status;
    if (r.SRB_PostProc) r.SRB_PostProc->Signal();
  });
  return SS_PENDING;
}

}  // namespace yfs
