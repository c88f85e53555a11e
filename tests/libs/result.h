/* What every wrapper of tests/libs leaves behind: its results, byte by
   byte, in the volatile array result (result_len bytes of it), then a call
   of result_done. scripts/libs reads the array from gpsim's RAM at
   result_done on the target; on the reference (avr-gcc in simavr) the
   bytes are written to the UART in hexadecimal. Numbers go in little-endian
   order on both. */
#ifndef LIBS_RESULT_H
#define LIBS_RESULT_H

#define RESULT_SIZE 128

volatile unsigned char result[RESULT_SIZE];
volatile unsigned char result_len;
/* How many results a wrapper meant to leave: more than RESULT_SIZE is a
   fault of the wrapper, which the script reports. */
volatile unsigned int result_wanted;

static void result_u8(unsigned char b)
{
  if (result_len < RESULT_SIZE)
    result[result_len++] = b;
  result_wanted++;
}

static void result_u16(unsigned int v)
{
  result_u8((unsigned char)v);
  result_u8((unsigned char)(v >> 8));
}

static void result_u32(unsigned long v)
{
  result_u16((unsigned int)v);
  result_u16((unsigned int)(v >> 16));
}

/* A CRC-16 (polynomial 0x1021, start 0xFFFF) of n bytes, of the wrapper's
   own, for outputs too long to keep whole. */
static unsigned int result_crc(const void *p, unsigned int n)
{
  const unsigned char *b = (const unsigned char *)p;
  unsigned int crc = 0xFFFFu;
  unsigned char k;
  while (n--) {
    crc ^= (unsigned int)*b++ << 8;
    for (k = 0; k < 8; k++)
      crc = (crc & 0x8000u) ? (unsigned int)((crc << 1) ^ 0x1021u) : (unsigned int)(crc << 1);
  }
  return crc;
}

static void result_sum(const void *p, unsigned int n)
{
  result_u16(result_crc(p, n));
}

#ifdef __AVR__
#include <avr/io.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>

static void result_put(char c)
{
  while (!(UCSR0A & (1 << UDRE0)))
    continue;
  UDR0 = c;
}

static void result_done(void)
{
  unsigned char i;
  UCSR0B = 1 << TXEN0;
  result_put('=');
  for (i = 0; i < result_len; i++) {
    result_put("0123456789abcdef"[result[i] >> 4]);
    result_put("0123456789abcdef"[result[i] & 15]);
  }
  result_put('\n');
  cli();
  sleep_mode();
}
#else
/* The watchdog of the erased configuration would reset the chip in a long
   run. */
#pragma config WDT = OFF

/* Where the simulator stops: reached once every result is in place. */
void result_done(void)
{
  for (;;)
    continue;
}
#endif

#endif
