/*
 * Checks one packet against what a drive of the given family accepts and returns a reason in
 * words, or nothing when the packet is well formed. ProtocolViolation picks a checker by operation
 * code. Each checker tests its fields in order and returns the first problem it finds. Most of
 * them end with Transfer, which compares the data direction and length with what the command
 * needs. DirectionOfCommand answers the separate question of which way data flows, for transports
 * that do not carry the direction. No state is kept between calls.
 */
#include "sim/sim_protocol.h"

#include <cstring>

#include "drive/aspi.h"

namespace yfs {

namespace {

using TViolation = std::optional<std::string>;

// Short names for the ASPI direction codes, which Transfer compares against the direction the
// caller passed.
constexpr uint8_t kIn = SRB_DIR_IN;
constexpr uint8_t kOut = SRB_DIR_OUT;
constexpr uint8_t kNone = SRB_DIR_NONE;

// Two uppercase hex digits for messages: 0x3B gives "3B", 0x05 gives "05".
std::string Hex2(uint8_t v) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[v >> 4], digits[v & 0x0F]};
}

// Bytes first..last (inclusive) must be zero: a drive rejects junk in reserved fields.
TViolation Reserved(const uint8_t* p, int first, int last) {
  // Both ends are included, and only the first non-zero byte is reported: Reserved(p, 5, 11) with
  // p[7] = 0x01 gives "byte 7 is reserved but holds 0x01".
  for (int i = first; i <= last; ++i) {
    if (p[i] != 0) return "byte " + std::to_string(i) + " is reserved but holds 0x" + Hex2(p[i]);
  }
  return std::nullopt;
}

TViolation Transfer(uint32_t length, uint8_t direction, uint8_t wantDirection, uint32_t wantLength) {
  // Direction is checked before length, so a packet wrong in both is reported only for its
  // direction.
  if (direction != wantDirection) return "data direction 0x" + Hex2(direction) + ", not 0x" + Hex2(wantDirection);
  if (length != wantLength) return "transfer length " + std::to_string(length) + ", not " + std::to_string(wantLength);
  return std::nullopt;
}

// Big-endian reads: bytes 0x01 0x00 give 256, and bytes 0x00 0x20 0x00 give 8192.
uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Be24(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]; }

TViolation Inquiry(const uint8_t* p, uint32_t length, uint8_t direction) {
  if (p[1] & 0xFE) return std::string("INQUIRY byte 1 holds bits other than EVPD");
  if (!(p[1] & 0x01) && p[2] != 0) return std::string("INQUIRY names a page without EVPD");
  if (auto v = Reserved(p, 5, 11)) return v;
  // The allocation length is in bytes 3 and 4. The transfer check that follows expects the
  // buffer's own length, so any non-zero length passes; a zero-length buffer is caught by
  // demanding 1.
  if (Be16(p + 3) == 0) return std::string("INQUIRY with no allocation length");
  // The allocation length may differ from the buffer: the drive sends the smaller.
  return Transfer(length, direction, kIn, length == 0 ? 1 : length);
}

TViolation StartStop(const uint8_t* p, uint32_t length, uint8_t direction) {
  // The tray commands must not hold the bus for the seconds a tray takes to move.
  if (p[1] != 0x01) return std::string("START STOP UNIT without the immediate bit");
  if (auto v = Reserved(p, 2, 3)) return v;
  // Only bits 0 and 1 of byte 4, start and load/eject, may be set.
  if (p[4] & 0xFC) return std::string("START STOP UNIT with a power condition");
  if (auto v = Reserved(p, 5, 11)) return v;
  return Transfer(length, direction, kNone, 0);
}

TViolation EventStatus(const uint8_t* p, uint32_t length, uint8_t direction) {
  // Byte 1 must be exactly the polled bit, and byte 4 names the requested event classes. The
  // allocation length is in bytes 7 and 8, and a zero-length buffer fails in the same way as for
  // INQUIRY.
  if (p[1] != 0x01) return std::string("GET EVENT STATUS NOTIFICATION not polled");
  if (auto v = Reserved(p, 2, 3)) return v;
  if (p[4] == 0) return std::string("GET EVENT STATUS NOTIFICATION requests no class");
  if (auto v = Reserved(p, 5, 6)) return v;
  if (auto v = Reserved(p, 9, 11)) return v;
  if (Be16(p + 7) == 0) return std::string("GET EVENT STATUS NOTIFICATION with no allocation length");
  return Transfer(length, direction, kIn, length == 0 ? 1 : length);
}

// Mtk5 is not included here; it takes its download through WRITE BUFFER (0x3B) instead.
bool MtkFamily(EFamily f) { return f == EFamily::Mtk || f == EFamily::Mtk3; }

// Reached only after the five-byte vendor head has matched. Byte 5 selects the sub-command, and
// each sub-command has its own fixed reserved bytes and transfer.
TViolation Vendor(EFamily family, const uint8_t* p, uint32_t length, uint8_t direction) {
  switch (p[5]) {
    case 0x10:  // identification
      if (auto v = Reserved(p, 6, 8)) return v;
      if (p[9] != 0x04) return std::string("identification byte 9 is not 0x04");
      if (auto v = Reserved(p, 10, 11)) return v;
      return Transfer(length, direction, kIn, 20);
    case 0x11:  // read 256 flash bytes
      // Bytes 6, 7 and 9 of the flash read are not checked here; only bytes 8, 10 and 11 must be
      // zero.
      if (auto v = Reserved(p, 8, 8)) return v;
      if (auto v = Reserved(p, 10, 11)) return v;
      return Transfer(length, direction, kIn, 256);
    case 0xA3:  // query before a flash
      if (!MtkFamily(family)) return std::string("MTK query to a drive of another family");
      if (auto v = Reserved(p, 6, 11)) return v;
      // The query must ask for exactly 65535 bytes in.
      return Transfer(length, direction, kIn, 65535);
    case 0xA0: {
      if (!MtkFamily(family)) return std::string("MTK write to a drive of another family");
      // Mode 0x04 is the final 128-byte write, which only MTK drives other than MTK3 accept.
      if (p[6] == 0x04) {
        if (family == EFamily::Mtk3) return std::string("final MTK write in mode 0x04 to an MTK3 drive");
        if (p[8] != 0x00 || p[9] != 0x80) return std::string("final MTK write does not state 128 bytes");
        return Transfer(length, direction, kOut, 128);
      }
      if (p[6] != 0x05) return "MTK write in mode 0x" + Hex2(p[6]);
      // On an MTK3 drive a mode-5 write of 128 bytes may be the final one, which carries the
      // header checksum in bytes 10 and 11; the drive tells the two apart by the bank count.
      const bool mayBeFinal = family == EFamily::Mtk3 && p[8] == 0x00 && p[9] == 0x80;
      // Bytes 10 and 11 of a possible final MTK3 write hold the checksum, so they are exempt from
      // the reserved check.
      if (!mayBeFinal) {
        if (auto v = Reserved(p, 10, 11)) return v;
      }
      // The stated length in bytes 8 and 9 must be even and non-zero: 0x8000 passes, while 0x0081
      // fails for being odd. The transfer must then match it exactly.
      const uint32_t stated = Be16(p + 8);
      if (stated == 0 || stated % 2 != 0 || stated > 0xFFFE)
        return "bank write of " + std::to_string(stated) + " bytes";
      return Transfer(length, direction, kOut, stated);
    }
    default:
      return "unknown vendor sub-command 0x" + Hex2(p[5]);
  }
}

TViolation WriteBuffer(const uint8_t* p, uint32_t length, uint8_t direction) {
  if (p[2] != 0) return "WRITE BUFFER to buffer " + std::to_string(p[2]);
  if (auto v = Reserved(p, 9, 11)) return v;
  const uint32_t offset = Be24(p + 3);
  const uint32_t stated = Be24(p + 6);
  // Mode 6 sends one 8192-byte piece at a piece boundary. For example, offset 73728 (9 × 8192)
  // passes.
  if (p[1] == 0x06) {
    if (offset % 8192 != 0) return "download offset " + std::to_string(offset) + " is not a piece boundary";
    if (stated != 8192) return "download piece of " + std::to_string(stated) + " bytes";
    return Transfer(length, direction, kOut, 8192);
  }
  if (p[1] == 0x07) {
    // Mode 7 saves a bank and carries no data. Its offset must fall on a 65536 boundary, so the
    // same offset of 73728 fails here.
    if (offset % 65536 != 0 || stated != 0) return std::string("save that is not of one whole bank");
    return Transfer(length, direction, kNone, 0);
  }
  return "WRITE BUFFER mode " + std::to_string(p[1]);
}

}  // namespace

std::optional<std::string> ProtocolViolation(EFamily family, const uint8_t* p, uint32_t length, uint8_t direction,
                                             bool tailLost) {
  switch (p[0]) {
    case 0x00:
      if (auto v = Reserved(p, 1, 11)) return v;
      return Transfer(length, direction, kNone, 0);
    case 0x12:
      return Inquiry(p, length, direction);
    case 0x1B:
      return StartStop(p, length, direction);
    case 0x4A:
      return EventStatus(p, length, direction);
    case 0x5A:
      // The vendor family needs its full five-byte head in bytes 0 to 4. The checksum request also
      // fixes byte 5 and reads back 2 bytes.
      if (p[1] == 0x00 && p[2] == 0x38 && p[3] == 0x59 && p[4] == 0x41) return Vendor(family, p, length, direction);
      if (p[1] == 0x00 && p[2] == 0x33 && p[3] == 0x59 && p[4] == 0x41 && p[5] == 0x42) {
        if (auto v = Reserved(p, 6, 11)) return v;
        return Transfer(length, direction, kIn, 2);
      }
      return std::string("vendor command with an unknown head");
    case 0xFD:
      if (family != EFamily::Ali) return std::string("ALI block to a drive of another family");
      // Byte 1 must be 0x07 and bytes 2 to 5 a fixed four-byte signature. Each block carries 16384
      // bytes.
      if (p[1] != 0x07 || std::memcmp(p + 2, "BENQ", 4) != 0) return std::string("ALI block without its signature");
      return Transfer(length, direction, kOut, 16384);
    case 0xFA:
      if (family != EFamily::Cvt) return std::string("CVT block to a drive of another family");
      if (p[6] != 0x01) return std::string("CVT block byte 6 is not 0x01");
      // Each CVT field is sent twice: the header checksum in bytes 1–2 and again in 7–8, the
      // trailer word in 3–4 and again in 9–10. With tailLost, byte 10 never arrived, so only byte
      // 9 is compared with its copy.
      if (p[7] != p[1] || p[8] != p[2]) return std::string("CVT block states two different header checksums");
      if (p[9] != p[3] || (!tailLost && p[10] != p[4]))
        return std::string("CVT block states two different trailer words");
      return Transfer(length, direction, kOut, 16384);
    case 0x3B:
      if (family != EFamily::Mtk5) return std::string("WRITE BUFFER to a drive of another family");
      return WriteBuffer(p, length, direction);
    default:
      return "operation code 0x" + Hex2(p[0]) + " is not one this drive takes";
  }
}

uint8_t DirectionOfCommand(const uint8_t* p, uint32_t length) {
  // A zero length means no data phase, whatever the opcode.
  if (length == 0) return kNone;
  switch (p[0]) {
    case 0xFD:  // ALI and CVT blocks, WRITE BUFFER
    case 0xFA:
    case 0x3B:
      return kOut;
    case 0x5A:  // the MTK bank write; every other sub-command reads
      // Only the vendor-family bank write (byte 2 0x38, byte 5 0xA0) sends data. The checksum
      // request, whose byte 2 is 0x33, reads.
      return p[2] == 0x38 && p[5] == 0xA0 ? kOut : kIn;
    default:
      // Everything else this drive or a host asks of it reads; data sent with an unknown command
      // is never looked at.
      return kIn;
  }
}

}  // namespace yfs
