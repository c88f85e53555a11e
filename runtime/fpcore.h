/* What the floating-point routines share. Both formats are IEEE single bit
 * patterns: the 24-bit one is the top 24 bits of the 32-bit one, so a
 * 24-bit operand shifted left 8 is the 32-bit pattern of the same value.
 * Each format's arithmetic works on its own mantissas, a byte at a time,
 * with a guard byte below them (its lowest bit sticky): 16 bits in the
 * 24-bit format, rounded through __ftround; 24 bits in the 32-bit one,
 * whose sums and products round where they are made and whose quotients
 * and conversions from long round through __flround. Both formats convert
 * to long through __fptol. */
#ifndef FPCORE_H
#define FPCORE_H

#ifndef FPCORE_TYPES
typedef unsigned short long __fp24;
typedef unsigned long __fp32;
typedef long __fps32;
/* The routines the code generator calls take and give the floating types
 * themselves: float for the 24-bit ones and, where double has 32 bits,
 * double for the 32-bit ones. Their bits are read and written where the
 * values lie. */
typedef float __ft;
#if sizeof(double) == 4
typedef double __fl;
#define FP_DOUBLE32
#endif
#define FT_BITS(x) (*(__fp24 *)&(x))
#define FL_BITS(x) (*(__fp32 *)&(x))
/* Members at byte offsets of their own: no padding here, but a host
 * compiling these sources defines it to pack the structures. */
#define FP_PACKED
#endif

#define FP32_SIGN 0x80000000
#define FP32_INF 0x7F800000
#define FP32_NAN 0x7FC00000
/* Byte i of a pattern in memory, lowest first: the exponent field from the
 * top two and the sticky bit in the lowest cost no 32-bit operation. */
#define FP32_BYTE(x, i) (((unsigned char *)&(x))[i])

/* The fraction of a 32-bit float, not 0 when any bit of it is: under
 * exponent field 255 it makes a NaN. */
#define FL_FRAC(x) ((FP32_BYTE(FL_BITS(x), 2) & 0x7F) | FP32_BYTE(FL_BITS(x), 1) | FP32_BYTE(FL_BITS(x), 0))

/* The 24-bit format's fields, from its pattern's bytes. */
#define FT_EXP(x) ((unsigned char)(FP32_BYTE(FT_BITS(x), 2) << 1 | FP32_BYTE(FT_BITS(x), 1) >> 7))
#define FT_IS_NAN(x) ((FT_BITS(x) & 0x7FFFFF) > FT_INF)
#define FT_INF 0x7F8000
#define FT_NAN 0x7FC000

/* The 24-bit float nearest mant * 2^(exp - 150) (ties to even) with the
 * sign bit sign (0 or 80h): infinity when too large, a zero of the sign when
 * too small for a normal number or mant is 0. The operations of the 24-bit
 * format work on their own 16-bit mantissas and round through it. */
extern __ft __ftround(unsigned char sign, int exp, __fp32 mant);
extern __ft __ftadd(__ft a, __ft b);
#ifdef FP_DOUBLE32
/* The 32-bit float nearest mant * 2^(exp - 158) (ties to even) with the
 * sign bit sign (0 or 80h): infinity when too large, a zero of the sign
 * when too small for a normal number. mant is not 0; its lowest byte is
 * a guard byte when the leading 1 is at bit 31, its lowest bit sticky. */
extern __fl __flround(unsigned char sign, int exp, __fp32 mant);
extern __fl __fladd(__fl a, __fl b);
#endif
/* The value of a 32-bit pattern with its fraction cut off, as a long; see
 * fptol.c. */
extern __fps32 __fptol(__fp32 f);

#endif
