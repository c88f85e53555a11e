/* What a torture test runs inside, built beside the test (which starts
   with torture.h): main calls the test's main, and its return, exit and
   abort each leave the outcome in torture_outcome (0 for exit(0), 1 for
   exit with another value, kept in torture_status, 2 for abort) before
   they stop at torture_done. On the reference (avr-gcc in simavr) the
   outcome is also written to the UART, which simavr prints. */
volatile unsigned char torture_outcome = 3;
volatile int torture_status;

int torture_main();

#ifdef __AVR__
#include <avr/io.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>

static void torture_put(char c)
{
  while (!(UCSR0A & (1 << UDRE0)))
    continue;
  UDR0 = c;
}

static void torture_done(void)
{
  const char *s = torture_outcome == 0 ? "=exit 0\n" : torture_outcome == 1 ? "=exit other\n" : "=abort\n";
  UCSR0B = 1 << TXEN0;
  while (*s)
    torture_put(*s++);
  cli();
  for (;;)
    sleep_mode();
}

int main(void)
{
  int status = torture_main();
  torture_outcome = status != 0;
  torture_status = status;
  torture_done();
  return 0;
}
#else
/* The watchdog of the erased configuration resets the chip after some 11.5
   million cycles in gpsim, and some tests run longer. */
#pragma config WDT = OFF

/* Where the simulator stops: reached only once the outcome is in place. */
void torture_done(void)
{
  for (;;)
    continue;
}

/* printf writes through putch; what a test prints is not looked at. */
void putch(char c)
{
  (void)c;
}

void main(void)
{
  int status = torture_main();
  torture_outcome = status != 0;
  torture_status = status;
  torture_done();
}
#endif

void torture_exit(int status)
{
  torture_outcome = status != 0;
  torture_status = status;
  torture_done();
}

void torture_abort(void)
{
  torture_outcome = 2;
  torture_done();
}
