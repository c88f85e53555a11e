/* What an SDCC regression test case runs inside, built beside it (the case
   includes testfwk.h): main calls regress_run, which the case defines, and
   then stops at regress_done once the counts are in place. On the
   reference (avr-gcc in simavr) the counts are also written to the UART,
   which simavr prints. */
#include "testfwk.h"

volatile unsigned int regress_checks;
volatile unsigned int regress_failures;
volatile unsigned int regress_line;
volatile unsigned char regress_test;
volatile unsigned char regress_first;

void regress_fail(unsigned int line)
{
  if (regress_failures++ == 0) {
    regress_line = line;
    regress_first = regress_test;
  }
}

void regress_done(void);

void regress_abort(void)
{
  regress_fail(0);
  regress_done();
}

void regress_exit(int status)
{
  if (status != 0)
    regress_fail(0);
  regress_done();
}

#ifdef __AVR__
#include <avr/io.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>

static void regress_put(char c)
{
  while (!(UCSR0A & (1 << UDRE0)))
    continue;
  UDR0 = c;
}

static void regress_number(unsigned int n)
{
  char digits[6];
  int i = 0;
  do
    digits[i++] = '0' + n % 10;
  while (n /= 10);
  while (i)
    regress_put(digits[--i]);
}

void regress_done(void)
{
  UCSR0B = 1 << TXEN0;
  regress_put('=');
  regress_number(regress_failures);
  regress_put(' ');
  regress_number(regress_checks);
  regress_put(' ');
  regress_number(regress_first);
  regress_put(' ');
  regress_number(regress_line);
  regress_put('\n');
  cli();
  for (;;)
    sleep_mode();
}

int main(void)
{
  regress_run();
  regress_done();
  return 0;
}
#else
/* The watchdog of the erased configuration would reset the chip after
   some 11.5 million cycles in gpsim. */
#pragma config WDT = OFF

/* Where the simulator stops: reached only once the counts are in place. */
void regress_done(void)
{
  for (;;)
    continue;
}

/* printf writes through putch; what a test prints is not looked at. A
   case with a putch of its own is built with REGRESS_OWN_PUTCH. */
#ifndef REGRESS_OWN_PUTCH
void putch(char c)
{
  (void)c;
}
#endif

void main(void)
{
  regress_run();
  regress_done();
}
#endif
