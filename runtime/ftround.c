#include "fpcore.h"

/* Normalizes, rounds and packs a 24-bit float; see fpcore.h. The mantissa
 * is worked on a byte at a time: no 32-bit operation but the shifts that
 * normalize it. */
__ft __ftround(unsigned char sign, int exp, __fp32 mant)
{
	unsigned char guard;
#define M(i) FP32_BYTE(mant, i)
#define E(i) (((unsigned char *)&exp)[i])

	if (mant != 0) {
		/* Above bit 23 (a carry out of a sum, a wide integer): down a
		 * bit at a time, what falls out kept as the sticky bit. */
		while (M(3)) {
			if (M(0) & 1) {
				mant >>= 1;
				M(0) |= 1;
			} else {
				mant >>= 1;
			}
			exp++;
		}
		/* Below it: whole bytes first, then bits. */
		while (!M(2)) {
			mant <<= 8;
			exp -= 8;
		}
		while (!(M(2) & 0x80)) {
			mant <<= 1;
			exp--;
		}
		/* The guard byte against half the last place kept. */
		guard = M(0);
		if ((guard & 0x80) && ((guard & 0x7F) || (M(1) & 1))) {
			M(1)++;
			if (M(1) == 0) {
				M(2)++;
				if (M(2) == 0) {
					M(2) = 0x80;
					exp++;
				}
			}
		}
		/* Outside 1 to 254 (by its bytes: no 16-bit compare), zero when
		 * too small for a normal number, for there are no denormals, and
		 * infinity when too large. */
		if (E(1) != 0 || E(0) == 0 || E(0) == 255) {
			if ((E(1) & 0x80) || (E(1) == 0 && E(0) == 0))
				mant = 0;
			else
				mant = 0x7F8000;
		} else {
			/* The exponent's lowest bit replaces the hidden one. */
			M(0) = M(1);
			M(1) = M(2) & 0x7F;
			if ((unsigned char)exp & 1)
				M(1) |= 0x80;
			M(2) = (unsigned char)exp >> 1;
		}
	}
	M(2) |= sign;
	/* The low three bytes are the pattern. */
	return *(__ft *)&mant;
#undef M
#undef E
}
