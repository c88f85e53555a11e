/* libcrc, the common CRCs: CRC-8, CRC-16, Modbus, CCITT (two
   starts), XMODEM, Kermit, DNP and Sick over "123456789" (the usual check
   value) and over a longer text, and the byte-by-byte updates. Left out:
   CRC-32, whose source includes a table that the library's build generates
   with a host program, and the NMEA checksum, whose source calls snprintf
   (C99, not in the toolchain's library: 499 at the link). */
#include "checksum.h"
#include <string.h>
#include "result.h"

static const unsigned char check[] = "123456789";
static const unsigned char text[] =
  "The PIC18 has a hardware multiplier, an 8-level... no: a 31-level return stack, and banked RAM.";

static void all(const unsigned char *s, size_t n)
{
  result_u8(crc_8(s, n));
  result_u16(crc_16(s, n));
  result_u16(crc_modbus(s, n));
  result_u16(crc_ccitt_1d0f(s, n));
  result_u16(crc_ccitt_ffff(s, n));
  result_u16(crc_xmodem(s, n));
  result_u16(crc_kermit(s, n));
  result_u16(crc_dnp(s, n));
  result_u16(crc_sick(s, n));
}

int main(void)
{
  unsigned char i, prev = 0;
  uint16_t c16 = CRC_START_16, sick = CRC_START_SICK;
  uint8_t c8 = CRC_START_8;

  all(check, 9);
  all(text, sizeof text - 1);
  for (i = 0; i < 9; i++) {
    c16 = update_crc_16(c16, check[i]);
    c8 = update_crc_8(c8, check[i]);
    sick = update_crc_sick(sick, check[i], prev);
    prev = check[i];
  }
  result_u16(c16);
  result_u8(c8);
  result_u16(sick);
  result_done();
  return 0;
}
