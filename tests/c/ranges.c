/* Range tests, x >= a && x <= b and x < a || x > b, at every width,
   signed and unsigned, over values on both sides of each bound and at the
   ends of each type; one result mask a value. Tests as branches, as values,
   negated, inside a longer condition and on a volatile. */
signed char sc[8] = {-128, -6, -5, 0, 10, 11, 100, 127};
unsigned char uc[8] = {0, 1, 4, 5, 96, 97, 122, 255};
int si[8] = {-32768, -301, -300, -1, 0, 200, 201, 32767};
unsigned int ui[8] = {0, 4, 5, 255, 256, 511, 512, 65535};
long sl[8] = {-2147483647L - 1, -70001L, -70000L, -1L, 0L, 70000L, 70001L, 2147483647L};
unsigned long ul[8] = {0UL, 65535UL, 65536UL, 131071UL, 131072UL, 100000UL, 4294967294UL, 4294967295UL};
volatile unsigned char rc[7], ru[7], ri[7], rui[7], rl[7], rul[7];
volatile int vol;

void main(void)
{
	unsigned char k, mask, flag;
	signed char c;
	unsigned char u;
	int x;
	unsigned int w;
	long l;
	unsigned long m;

	for (k = 0; k < 8; k++) {
		/* Bit k of each result is set when the k-th table value passes that test. */
		mask = 1 << k;
		c = sc[k];
		/* Only -5, 0 and 10 (indexes 2 to 4) lie in range, giving 0x1C; the negated test at rc[4]
		   gives the complement, 0xE3. */
		if (c >= -5 && c <= 10) rc[0] |= mask;
		if (c < 0 || c > 100) rc[1] |= mask;
		/* A range of one value: only sc[3] passes, giving 0x08. */
		if (c >= 0 && c <= 0) rc[2] |= mask;
		/* Only the type's two ends fail, giving 0x7E. */
		if (c > -128 && c < 127) rc[3] |= mask;
		if (!(c >= -5 && c <= 10)) rc[4] |= mask;
		flag = c >= -6 && c < 11;
		if (flag) rc[5] |= mask;
		/* Odd indexes alone leave bit 3 of 0x1C, giving 0x08. */
		if ((k & 1) && c >= -5 && c <= 10) rc[6] |= mask;

		u = uc[k];
		if (u >= 97 && u <= 122) ru[0] |= mask;
		if (u < 5 || u > 96) ru[1] |= mask;
		if (u != 0 && u < 5) ru[2] |= mask;
		if (u == 0 || u > 122) ru[3] |= mask;
		if (u >= 1 && u <= 254) ru[4] |= mask;
		flag = u > 4 && u < 97;
		if (flag) ru[5] |= mask;
		/* && binds tighter than ||, so the two ranges are joined; no uc value is a digit, and 97
		   and 122 give 0x60. */
		if (u >= 'a' && u <= 'z' || u >= '0' && u <= '9') ru[6] |= mask;

		x = si[k];
		if (x < 0 || x > 200) ri[0] |= mask;
		if (x >= -300 && x <= 300) ri[1] |= mask;
		if (x > -32768 && x < 0) ri[2] |= mask;
		if (x < -300 || x >= 32767) ri[3] |= mask;
		flag = x >= -1 && x <= 200;
		if (flag) ri[4] |= mask;
		if (x >= 0 && x <= 0) ri[5] |= mask;
		vol = x;
		/* Each bound is read from the volatile copy: -300, -1, 0 and 200 pass, giving 0x3C. */
		if (vol >= -300 && vol <= 200) ri[6] |= mask;

		w = ui[k];
		if (w >= 256 && w <= 511) rui[0] |= mask;
		if (w < 5 || w > 511) rui[1] |= mask;
		if (w != 0 && w <= 255) rui[2] |= mask;
		if (w > 4 && w < 65535) rui[3] |= mask;
		flag = w >= 5 && w < 256;
		if (flag) rui[4] |= mask;
		if (w == 0 || w >= 512) rui[5] |= mask;
		if (!(w < 5 || w > 511)) rui[6] |= mask;

		l = sl[k];
		if (l >= -70000L && l <= 70000L) rl[0] |= mask;
		if (l < 0 || l > 70000L) rl[1] |= mask;
		/* Written as -2147483647L - 1 so the lowest long is formed without a literal beyond the
		   range of long. */
		if (l > -2147483647L - 1 && l < 0) rl[2] |= mask;
		if (l >= 0 && l <= 0) rl[3] |= mask;
		flag = l >= -1 && l <= 70000L;
		if (flag) rl[4] |= mask;
		if (l < -70000L || l >= 2147483647L) rl[5] |= mask;
		if (l >= -70001L && l < 0 && (k & 2)) rl[6] |= mask;

		m = ul[k];
		/* ul is not sorted: 100000 at index 5 also lies in range, so the result is 0x2C, and
		   rul[6] its complement 0xD3. */
		if (m >= 65536UL && m <= 131071UL) rul[0] |= mask;
		if (m < 65536UL || m > 100000UL) rul[1] |= mask;
		if (m != 0 && m < 131072UL) rul[2] |= mask;
		if (m == 0 || m >= 4294967294UL) rul[3] |= mask;
		flag = m >= 1 && m <= 4294967294UL;
		if (flag) rul[4] |= mask;
		if (m > 65535UL && m < 4294967295UL) rul[5] |= mask;
		if (!(m >= 65536UL && m <= 131071UL)) rul[6] |= mask;
	}
	for (;;)
		continue;
}
