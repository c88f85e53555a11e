/* The general utilities. There is no heap: memory is laid out when the
   program is linked, so malloc and its kin are absent. */
#ifndef _STDLIB_H_
#define _STDLIB_H_

#ifndef _SIZE_T_DEFINED_
#define _SIZE_T_DEFINED_
typedef unsigned int size_t;
#endif

#ifndef NULL
#define NULL	((void *)0)
#endif

#define RAND_MAX	32767

typedef struct {
	int quot;
	int rem;
} div_t;

typedef struct {
	long quot;
	long rem;
} ldiv_t;

extern int abs(int __j);
extern long labs(long __j);
extern div_t div(int __numer, int __denom);
extern ldiv_t ldiv(long __numer, long __denom);

extern int atoi(const char *__s);
extern long atol(const char *__s);
extern long strtol(const char *__s, char **__endptr, int __base);
extern unsigned long strtoul(const char *__s, char **__endptr, int __base);
extern double atof(const char *__s);
extern double strtod(const char *__s, char **__endptr);

extern int rand(void);
extern void srand(unsigned int __seed);

extern void qsort(void *__base, size_t __count, size_t __size, int (*__compare)(const void *, const void *));
extern void *bsearch(const void *__key, const void *__base, size_t __count, size_t __size,
		int (*__compare)(const void *, const void *));

#endif
