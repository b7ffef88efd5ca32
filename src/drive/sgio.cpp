/*
 * Builds SG_IO headers for an execute request block and for the scan's inquiry probe, and
 * classifies a finished call. The caller owns the CDB, data and sense buffers the headers point
 * into; they must outlive the ioctl.
 */
#include "drive/sgio.h"

#include <algorithm>
#include <cstring>

namespace yfs {

namespace {
constexpr unsigned kDriverStatusMask = 0x07;  // DRIVER_SENSE (0x08) only says sense is present
constexpr unsigned kScsiStatusGood = 0x00;
}  // namespace

sg_io_hdr_t BuildExecRequest(const SRB_ExecSCSICmd& request, uint8_t* cdb16, uint8_t* senseBuffer) {
  sg_io_hdr_t hdr;
  std::memset(&hdr, 0, sizeof hdr);
  std::memset(senseBuffer, 0, kSgSenseCapacity);
  // A CDB length of 20 sends 16 bytes; bytes past the given length are zero.
  const uint8_t cdbLength = std::min<uint8_t>(request.SRB_CDBLen, 16);
  std::memset(cdb16, 0, 16);
  std::memcpy(cdb16, request.CDBByte, cdbLength);

  hdr.interface_id = 'S';
  hdr.cmd_len = cdbLength;
  hdr.cmdp = cdb16;
  // Clamped to the buffer: a sense length of 14 stays 14, 64 becomes 32.
  hdr.mx_sb_len = static_cast<unsigned char>(std::min<unsigned>(request.SRB_SenseLen, kSgSenseCapacity));
  hdr.sbp = senseBuffer;
  hdr.timeout = kExecTimeoutMs;
  // If both direction flags are set, IN wins; with neither set, no buffer is attached.
  if (request.SRB_Flags & SRB_DIR_IN) {
    hdr.dxfer_direction = SG_DXFER_FROM_DEV;
  } else if (request.SRB_Flags & SRB_DIR_OUT) {
    hdr.dxfer_direction = SG_DXFER_TO_DEV;
  } else {
    hdr.dxfer_direction = SG_DXFER_NONE;
  }
  if (hdr.dxfer_direction != SG_DXFER_NONE) {
    hdr.dxfer_len = request.SRB_BufLen;
    hdr.dxferp = request.SRB_BufPointer;
  }
  return hdr;
}

sg_io_hdr_t BuildProbeRequest(uint8_t* cdb6, uint8_t* data100, uint8_t* senseBuffer) {
  sg_io_hdr_t hdr;
  std::memset(&hdr, 0, sizeof hdr);
  std::memset(senseBuffer, 0, kSgSenseCapacity);
  std::memset(data100, 0, kProbeLength);
  const uint8_t probe[6] = {0x12, 0x00, 0x00, 0x00, kProbeLength, 0x00};
  std::memcpy(cdb6, probe, sizeof probe);
  hdr.interface_id = 'S';
  hdr.cmd_len = sizeof probe;
  hdr.cmdp = cdb6;
  hdr.mx_sb_len = 24;
  hdr.sbp = senseBuffer;
  hdr.timeout = kProbeTimeoutMs;
  hdr.dxfer_direction = SG_DXFER_FROM_DEV;
  hdr.dxfer_len = kProbeLength;
  hdr.dxferp = data100;
  return hdr;
}

// The first matching check decides: a nonzero host_status gives HostError even when sense data is
// present.
ESgOutcome InterpretSgResult(int ioctlErrno, const sg_io_hdr_t& hdr, const uint8_t* senseBuffer) {
  if (ioctlErrno != 0) return ESgOutcome::OsError;
  if (hdr.host_status != 0) return ESgOutcome::HostError;
  if ((hdr.driver_status & kDriverStatusMask) != 0) return ESgOutcome::DriverError;
  // The sense buffer is zeroed before the call, so a drive that wrote none reads 0 here.
  if (senseBuffer[2] != 0) return ESgOutcome::SenseError;
  // Reached only when the drive wrote no sense key byte, so this is a bare non-good status.
  if (hdr.status != kScsiStatusGood) return ESgOutcome::StatusError;
  return ESgOutcome::Ok;
}

}  // namespace yfs
