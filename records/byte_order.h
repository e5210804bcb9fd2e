// Big-endian integers of every data, index, screen, help and layout file.
//
// Each is one unaligned load or store and a byte swap on a little-endian host: built a byte
// at a time, the headers written on every record operation compiled to dozens of shifts.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

inline uint16_t big_endian16(uint16_t v) {
  return std::endian::native == std::endian::big ? v : __builtin_bswap16(v);
}
inline uint32_t big_endian32(uint32_t v) {
  return std::endian::native == std::endian::big ? v : __builtin_bswap32(v);
}

inline uint16_t get_be16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return big_endian16(v);
}
inline int32_t get_be32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<int32_t>(big_endian32(v));
}
inline void put_be16(void* p, uint16_t v) {
  v = big_endian16(v);
  std::memcpy(p, &v, sizeof v);
}
inline void put_be32(void* p, int32_t value) {
  const uint32_t v = big_endian32(static_cast<uint32_t>(value));
  std::memcpy(p, &v, sizeof v);
}
