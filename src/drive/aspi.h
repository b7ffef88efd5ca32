#pragma once
// Request blocks exchanged with an adapter layer, byte for byte as the ASPI for Win32
// interface lays them out. In a 64-bit build the buffer address and the completion event are
// pointer-sized, so every offset after them moves by four or eight bytes.

#include <cstddef>
#include <cstdint>

#include "system/clock.h"

namespace yfs {

// Command codes.
constexpr uint8_t SC_HA_INQUIRY = 0x00;
constexpr uint8_t SC_GET_DEV_TYPE = 0x01;
constexpr uint8_t SC_EXEC_SCSI_CMD = 0x02;
constexpr uint8_t SC_ABORT_SRB = 0x03;

// Status codes.
constexpr uint8_t SS_PENDING = 0x00;
constexpr uint8_t SS_COMP = 0x01;
constexpr uint8_t SS_ERR = 0x04;
constexpr uint8_t SS_INVALID_HA = 0x81;
constexpr uint8_t SS_NO_DEVICE = 0x82;
constexpr uint8_t SS_NO_ADAPTERS = 0xE8;

// Direction flags of a command, and the event-notify flag the execute request always carries.
constexpr uint8_t SRB_DIR_NONE = 0x00;
constexpr uint8_t SRB_DIR_IN = 0x08;
constexpr uint8_t SRB_DIR_OUT = 0x10;
constexpr uint8_t SRB_EVENT_NOTIFY = 0x40;

constexpr uint8_t DTYPE_CDROM = 0x05;
constexpr uint8_t DTYPE_NONE = 0x1F;

constexpr size_t kPacketLength = 12;
constexpr size_t kSenseLength = 18;

#pragma pack(push, 1)

struct SRB_HAInquiry {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t HA_Count;
  uint8_t HA_SCSI_ID;
  char HA_ManagerId[16];
  char HA_Identifier[16];
  uint8_t HA_Unique[16];
  uint16_t HA_Rsvd1;
};

struct SRB_GDEVBlock {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t SRB_Target;
  uint8_t SRB_Lun;
  uint8_t SRB_DeviceType;
  uint8_t SRB_Rsvd1;
};

struct SRB_ExecSCSICmd {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t SRB_Target;
  uint8_t SRB_Lun;
  uint16_t SRB_Rsvd1;
  uint32_t SRB_BufLen;
  uint8_t* SRB_BufPointer;
  uint8_t SRB_SenseLen;
  uint8_t SRB_CDBLen;
  uint8_t SRB_HaStat;
  uint8_t SRB_TargStat;
  TCompletionEvent* SRB_PostProc;
  uint8_t SRB_Rsvd2[20];
  uint8_t CDBByte[16];
  uint8_t SenseArea[kSenseLength + 2];
};

struct SRB_Abort {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  SRB_ExecSCSICmd* SRB_ToAbort;
};

#pragma pack(pop)

// The header every request block begins with.
struct SRB_Header {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
};

constexpr size_t kPtrGrowth = sizeof(void*) - 4;

static_assert(sizeof(SRB_GDEVBlock) == 12);
static_assert(offsetof(SRB_GDEVBlock, SRB_DeviceType) == 10);
static_assert(sizeof(SRB_HAInquiry) == 60);
static_assert(offsetof(SRB_HAInquiry, HA_ManagerId) == 10);
static_assert(offsetof(SRB_HAInquiry, HA_Identifier) == 26);
static_assert(offsetof(SRB_HAInquiry, HA_Unique) == 42);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufLen) == 12);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufPointer) == 16);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_SenseLen) == 20 + kPtrGrowth);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_TargStat) == 23 + kPtrGrowth);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_PostProc) == 24 + kPtrGrowth);
static_assert(offsetof(SRB_ExecSCSICmd, CDBByte) == 48 + 2 * kPtrGrowth);
static_assert(offsetof(SRB_ExecSCSICmd, SenseArea) == 64 + 2 * kPtrGrowth);
static_assert(sizeof(SRB_ExecSCSICmd) == 84 + 2 * kPtrGrowth);
static_assert(offsetof(SRB_Abort, SRB_ToAbort) == 8);
static_assert(sizeof(SRB_Abort) == 8 + sizeof(void*));

// The two entry points of an adapter layer.
using SupportInfoFn = uint32_t (*)();
using SendCommandFn = uint32_t (*)(void* srb);

struct SAdapterLayer {
  SupportInfoFn getSupportInfo = nullptr;
  SendCommandFn sendCommand = nullptr;
  bool Bound() const { return getSupportInfo != nullptr && sendCommand != nullptr; }
};

}  // namespace yfs
