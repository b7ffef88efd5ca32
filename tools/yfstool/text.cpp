/*
 * Converts single-byte Latin-1 text to UTF-8, one or two bytes per character.
 */
#include "commands.h"

namespace yfs::tool {

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // For example, 0xE9 becomes 0xC3 then 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace yfs::tool
