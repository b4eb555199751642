// Little-endian integers in a buffer of bytes, as the binary formats the
// project writes and checks store them (BIFF records, the compound file,
// BMP and icon headers, the program's resources). An offset past the end of
// the buffer throws std::out_of_range, as std::vector::at does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace spc {

inline std::uint16_t ReadLe16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

inline std::uint32_t ReadLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return ReadLe16(bytes, at) | (static_cast<std::uint32_t>(ReadLe16(bytes, at + 2)) << 16);
}

}  // namespace spc
