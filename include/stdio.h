/* Output through a character routine that the program itself defines:

	void putch(char c)

   writes one character wherever the program wants (a UART, a display).
   putchar, puts, printf and vprintf write through it; sprintf and vsprintf
   write into a string instead, and need no putch. There are no files and
   no input. printf and its kin are compiled with each program that uses
   them, with the code of only the conversions and flags its formats use:
   a format that is not a string literal gets every flag, width and
   precision, %%, and every conversion its arguments' types can meet. The formats of vprintf and vsprintf cannot be read: called from a
   printf-like function of the program's own that takes "...", they get
   the features of its calls, and called elsewhere, every feature. */
#ifndef _STDIO_H_
#define _STDIO_H_

#ifndef _SIZE_T_DEFINED_
#define _SIZE_T_DEFINED_
typedef unsigned int size_t;
#endif

#ifndef NULL
#define NULL	((void *)0)
#endif

#define EOF	(-1)

/* Defined by the program. */
extern void putch(char __c);

extern int putchar(int __c);
extern int puts(const char *__s);
extern int printf(const char *__format, ...);
extern int sprintf(char *__s, const char *__format, ...);
/* __args is a va_list of stdarg.h. */
extern int vprintf(const char *__format, void *__args);
extern int vsprintf(char *__s, const char *__format, void *__args);

/* The calls' formats are checked against their arguments, and their
   features collected; a string argument may point to const data. */
#pragma printf_check(printf) const
#pragma printf_check(sprintf) const

#endif
