/* Byte blocks and strings. */
#ifndef _STRING_H_
#define _STRING_H_

#ifndef _SIZE_T_DEFINED_
#define _SIZE_T_DEFINED_
typedef unsigned int size_t;
#endif

#ifndef NULL
#define NULL	((void *)0)
#endif

/* The two blocks must not overlap; memmove on the next line gives the right bytes even when they
   do. Both return __to. */
extern void *memcpy(void *__to, const void *__from, size_t __n);
extern void *memmove(void *__to, const void *__from, size_t __n);
/* Each of the __n bytes gets __c converted to unsigned char. */
extern void *memset(void *__s, int __c, size_t __n);
extern int memcmp(const void *__s1, const void *__s2, size_t __n);
extern void *memchr(const void *__s, int __c, size_t __n);

extern char *strcpy(char *__to, const char *__from);
/* Copies at most __n characters and pads the rest of __n with zeros; a source of __n or more
   characters leaves __to without a terminator. */
extern char *strncpy(char *__to, const char *__from, size_t __n);
extern char *strcat(char *__to, const char *__from);
extern char *strncat(char *__to, const char *__from, size_t __n);
extern int strcmp(const char *__s1, const char *__s2);
extern int strncmp(const char *__s1, const char *__s2, size_t __n);
extern int strcoll(const char *__s1, const char *__s2);
extern size_t strxfrm(char *__to, const char *__from, size_t __n);
extern char *strchr(const char *__s, int __c);
extern char *strrchr(const char *__s, int __c);
extern size_t strspn(const char *__s, const char *__accept);
extern size_t strcspn(const char *__s, const char *__reject);
extern char *strpbrk(const char *__s, const char *__accept);
extern char *strstr(const char *__s, const char *__find);
/* A null __s continues the previous string, so strtok keeps its position between calls. */
extern char *strtok(char *__s, const char *__delimiters);
extern size_t strlen(const char *__s);
extern char *strerror(int __errnum);

#endif
