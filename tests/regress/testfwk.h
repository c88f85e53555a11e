/* Our stand-in for the framework header that SDCC's regression tests
   include as <testfwk.h> (scripts/regress builds each test case with it
   and harness.c). ASSERT counts what it checks and what fails into
   volatile globals and keeps the line and the test function of the first
   failure; nothing is printed. The test case defines regress_run, which
   the script appends: it calls each test function in turn, numbering
   them in regress_test. */
#ifndef REGRESS_TESTFWK_H
#define REGRESS_TESTFWK_H

extern volatile unsigned int regress_checks;   /* assertions reached */
extern volatile unsigned int regress_failures; /* assertions that failed */
extern volatile unsigned int regress_line;     /* line of the first failure */
extern volatile unsigned char regress_test;    /* test function running, from 1 */
extern volatile unsigned char regress_first;   /* test function of the first failure */

void regress_fail(unsigned int line);
void regress_run(void);
/* abort and exit, which the tests taken from GCC's suite call, end the
   run as a failure (exit(0) as it is); abort's line is kept as 0. */
void regress_abort(void);
void regress_exit(int status);
#define abort regress_abort
#define exit regress_exit

#define ASSERT(e) (++regress_checks, (e) ? (void)0 : regress_fail(__LINE__))
#define ASSERTFALSE(e) ASSERT(!(e))
#define FAIL() regress_fail(__LINE__)
#define FAILM(message) regress_fail(__LINE__)
#define UNUSED(a) if (a) { }
#define LOG(arguments)
#define __prints(s) ((void)(s))
#define __printd(n) ((void)(n))
#define __printu(n) ((void)(n))
#define __numTests regress_checks

/* The storage classes and calling conventions of SDCC's targets mean
   nothing to another compiler, as on SDCC's own host port. */
#define _AUTOMEM
#define _STATMEM
#define __data
#define __idata
#define __pdata
#define __xdata
#define __code
#define __near
#define __far
#define __reentrant
#define __smallc
#define __z88dk_fastcall
#define __z88dk_callee

#endif
