#pragma once
// Translation between the adapter's execute request and the Linux SG_IO request, kept free of
// any device access so that it can be checked without hardware.

#include <scsi/sg.h>

#include <cstdint>

#include "drive/aspi.h"

namespace yfs {

constexpr unsigned kExecTimeoutMs = 30000;
constexpr unsigned kProbeTimeoutMs = 2000;
constexpr unsigned kProbeLength = 100;
constexpr unsigned kSgSenseCapacity = 32;

// Why a pass-through command failed, in the order the checks apply: an operating-system error
// hides everything else; a transport error (the host adapter's, then the driver's) hides what
// the drive said; sense data, when the drive gave any, is taken before a bare SCSI status.
enum class ESgOutcome { Ok, OsError, HostError, DriverError, StatusError, SenseError };

// The request for one execute request block; sense lands in senseBuffer (32 bytes).
sg_io_hdr_t BuildExecRequest(const SRB_ExecSCSICmd& request, uint8_t* cdb16, uint8_t* senseBuffer);

// The inquiry probe of a scan: 12 00 00 00 64 00 into a 100-byte buffer.
sg_io_hdr_t BuildProbeRequest(uint8_t* cdb6, uint8_t* data100, uint8_t* senseBuffer);

// ioctlErrno is 0 when the ioctl call succeeded.
ESgOutcome InterpretSgResult(int ioctlErrno, const sg_io_hdr_t& hdr, const uint8_t* senseBuffer);

}  // namespace yfs
