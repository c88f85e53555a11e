#include "fpcore.h"

/* Normalizes, rounds and packs a 32-bit float; see fpcore.h. The mantissa
 * is worked on a byte at a time: no 32-bit operation but the shifts that
 * normalize it. */
__fl __flround(unsigned char sign, int exp, __fp32 mant)
{
	unsigned char shift;
#define M(i) FP32_BYTE(mant, i)
#define E(i) (((unsigned char *)&exp)[i])

	/* The leading 1 up to bit 31: whole bytes first, then bits, counted
	 * in a byte. */
	while (!M(3)) {
		mant <<= 8;
		exp -= 8;
	}
	if (!(M(3) & 0x80)) {
		shift = 0;
		do {
			mant <<= 1;
			shift++;
		} while (!(M(3) & 0x80));
		exp -= shift;
	}
	/* The guard byte against half the last place kept. */
	if ((M(0) & 0x80) && ((M(0) & 0x7F) || (M(1) & 1))) {
		M(1)++;
		if (M(1) == 0) {
			M(2)++;
			if (M(2) == 0) {
				M(3)++;
				if (M(3) == 0) {
					M(3) = 0x80;
					exp++;
				}
			}
		}
	}
	/* Outside 1 to 254 (by its bytes: no 16-bit compare), zero when too
	 * small for a normal number, for there are no denormals, and infinity
	 * when too large. */
	if (E(1) != 0 || E(0) == 0 || E(0) == 255) {
		if ((E(1) & 0x80) || (E(1) == 0 && E(0) == 0))
			mant = 0;
		else
			mant = FP32_INF;
	} else {
		/* The exponent's lowest bit replaces the hidden one. */
		M(0) = M(1);
		M(1) = M(2);
		M(2) = M(3) & 0x7F;
		if ((unsigned char)exp & 1)
			M(2) |= 0x80;
		M(3) = (unsigned char)exp >> 1;
	}
	M(3) |= sign;
	return *(__fl *)&mant;
#undef M
#undef E
}
