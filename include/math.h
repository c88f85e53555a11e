/* Mathematics over double: the 24-bit format, or IEEE single under
   --double=32. A domain error (an argument outside the function's domain)
   gives a NaN and sets errno to EDOM; a result too large for the format
   gives HUGE_VAL (an infinity) of the result's sign, and one too small a
   zero, and either sets errno to ERANGE. runtime/README.md states each
   function's accuracy. */
#ifndef _MATH_H_
#define _MATH_H_

/* The bytes of an infinity, as the library's own object. */
union __huge_val {
	struct {
		unsigned char __low[sizeof(double) - 2], __exp_low, __sign_exp;
	} __bytes;
	double __value;
};
extern const union __huge_val __huge_val;

#define HUGE_VAL	(__huge_val.__value)

extern double acos(double __x);
extern double asin(double __x);
extern double atan(double __x);
extern double atan2(double __y, double __x);
extern double cos(double __x);
extern double sin(double __x);
extern double tan(double __x);
extern double cosh(double __x);
extern double sinh(double __x);
extern double tanh(double __x);
extern double exp(double __x);
extern double frexp(double __value, int *__exp);
extern double ldexp(double __x, int __exp);
extern double log(double __x);
extern double log10(double __x);
extern double modf(double __value, double *__iptr);
extern double pow(double __x, double __y);
extern double sqrt(double __x);
extern double ceil(double __x);
extern double fabs(double __x);
extern double floor(double __x);
extern double fmod(double __x, double __y);

/* The reduction of sin, cos and tan: sin(x + quadrant * pi/2). */
extern double __sincos(double __x, unsigned char __quadrant);

#endif
