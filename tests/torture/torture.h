/* Put before the text of each torture test (the test's own lines follow
   a #line 1): abort and exit become the harness's routines (harness.c),
   declared here, so that a test that calls them undeclared or declares
   them itself calls them by the same type; the test's main becomes
   torture_main, which the harness's main calls. The suite's own spelling
   __builtin_abort is abort too. */
#define main torture_main
#define abort torture_abort
#define __builtin_abort torture_abort
#define exit torture_exit
#ifdef __AVR__
/* So that the reference does not warn of a function that ends without a
   return after calling exit. */
void torture_abort(void) __attribute__((noreturn));
void torture_exit(int status) __attribute__((noreturn));
#else
void torture_abort(void);
void torture_exit(int status);
#endif
