// Basic types, status codes and type codes shared by every kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Defines the fixed-width integer names, the status codes and the four-character type codes that
// the other code builds on. Status and type codes are both 32 bits wide, but status codes are
// signed, so that failures can be negative.
typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef unsigned char uchar;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef int32 image_id;

// Status codes. Success is 0; every failure is negative.
enum : status_t {
  B_OK = 0,
  B_NO_ERROR = 0,
  B_ERROR = -1,
  // The top bit is set, so the cast to a signed 32-bit value makes the code negative: 0x80000005
  // becomes -2147483643.
  B_NO_MEMORY = static_cast<status_t>(0x80000000),
  B_BAD_VALUE = static_cast<status_t>(0x80000005),
  B_BAD_INDEX = static_cast<status_t>(0x80000006),
  B_BAD_TYPE = static_cast<status_t>(0x80000007),
  B_NAME_NOT_FOUND = static_cast<status_t>(0x80000008),
  B_INTERRUPTED = static_cast<status_t>(0x8000000A),
  B_TIMED_OUT = static_cast<status_t>(0x80000009),
};

// Four characters read as one big-endian word.
constexpr type_code umbra_type_code(char a, char b, char c, char d) {
  // Going through uint8 first keeps a char with its high bit set from sign-extending over the
  // other bytes. 'L', 'O', 'N', 'G' gives 0x4C4F4E47.
  return (static_cast<type_code>(static_cast<uint8>(a)) << 24) |
         (static_cast<type_code>(static_cast<uint8>(b)) << 16) |
         (static_cast<type_code>(static_cast<uint8>(c)) << 8) |
         static_cast<type_code>(static_cast<uint8>(d));
}

enum : type_code {
  B_ANY_TYPE = umbra_type_code('A', 'N', 'Y', 'T'),
  B_INT32_TYPE = umbra_type_code('L', 'O', 'N', 'G'),
  B_BOOL_TYPE = umbra_type_code('B', 'O', 'O', 'L'),
  B_FLOAT_TYPE = umbra_type_code('F', 'L', 'O', 'T'),
  B_DOUBLE_TYPE = umbra_type_code('D', 'B', 'L', 'E'),
  B_RGB_COLOR_TYPE = umbra_type_code('R', 'G', 'B', 'C'),
  B_RAW_TYPE = umbra_type_code('R', 'A', 'W', 'T'),
  B_STRING_TYPE = umbra_type_code('C', 'S', 'T', 'R'),
};
