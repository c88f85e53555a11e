/* The whole 32-bit product of two words, from four byte products on the
 * hardware multiplier, for __lwmul and __awmul. The two cross products of
 * weight 2^8 go in by their bytes: their low bytes into a column at byte 1
 * with the high byte of the lowest product, their high bytes and the
 * column's carry into the highest product. The product of the words' bits
 * fits 32 bits, so the high word never overflows. `adjust` runs on the
 * high word before the bytes are packed. */
#ifndef WORDPROD_H
#define WORDPROD_H

#define WORD_PRODUCT(name, type, word, adjust) \
	type name(word multiplier, word multiplicand) \
	{ \
		unsigned int low, column, high, t; \
		type product; \
		low = (unsigned int)WP_A(0) * WP_B(0); \
		high = (unsigned int)WP_A(1) * WP_B(1); \
		t = (unsigned int)WP_A(0) * WP_B(1); \
		column = WP_LO(t); \
		high += WP_HI(t); \
		t = (unsigned int)WP_A(1) * WP_B(0); \
		column += WP_LO(t); \
		high += WP_HI(t); \
		column += WP_HI(low); \
		high += WP_HI(column); \
		adjust; \
		WP_R(0) = WP_LO(low); \
		WP_R(1) = WP_LO(column); \
		WP_R(2) = WP_LO(high); \
		WP_R(3) = WP_HI(high); \
		return product; \
	}
#define WP_A(i) (((unsigned char *)&multiplier)[i])
#define WP_B(i) (((unsigned char *)&multiplicand)[i])
#define WP_LO(w) (((unsigned char *)&w)[0])
#define WP_HI(w) (((unsigned char *)&w)[1])
#define WP_R(i) (((unsigned char *)&product)[i])

#endif
