// Arithmetic worked out in line from byte products of the hardware
// multiplier, in place of calls of run-time routines: quotients and
// remainders by constants from the divisor's reciprocal, and the whole
// products of words.
#pragma once
#include <cstdint>

struct tree_node;

// How x / d is worked out for every x from 0 to `largest` (below 2^bits):
// q = (x * multiplier) >> (bits + shift) with the multiplier below 2^bits;
// or, where no such multiplier is exact, with `add`:
// q = ((x * multiplier >> bits) + x) >> shift, the sum one bit wider than x.
struct arith_reciprocal {
  uint64_t multiplier;
  uint32_t shift;
  bool add;
};
// For a divisor from 2 to 2^(bits - 1) and bits up to 32.
arith_reciprocal arith_reciprocal_of(uint32_t divisor, uint32_t bits, uint64_t largest);

// Target macro 40: the quotient or remainder of a byte or a word by a
// constant (any but 0, 1 and -1) for "/", "%", "=/" and "=%" at `n`. A
// byte's result is left in W, a word's in the node's temporary, whose
// bytes after the word are the sequence's own (three bytes unsigned, five
// signed). The dividend is read where it is, never written.
void arith_divide_by_constant(tree_node *n, uint32_t level);

// Target macro 41: the whole 32-bit product of two words widened to longs,
// or of such a word and a constant below 2^16, in the node's temporary (a
// signed word's product less the other factor times 2^16 when it is
// negative). The temporary's bytes 4 and 5 take an operand left in PROD.
void arith_word_product(tree_node *n, uint32_t level);

// Target macro 45: x += or -= such a product, for a long x in memory, each
// byte product added into x where it falls; the temporary's four bytes take
// factors in PROD or that may be part of x.
void arith_word_product_in_place(tree_node *n, uint32_t level);

// Target macro 46: the low word of the product of two words, into the
// node's temporary from three byte products; bytes 2 and 3 take an
// operand left in PROD.
void arith_word_low_product(tree_node *n, uint32_t level);

// Target macro 47: the low word of an unsigned byte widened, in W, times
// a word constant or a word in memory, into the node's temporary: two byte
// products at most, bytes 2 and 3 taking a word left in PROD.
void arith_widened_byte_word_product(tree_node *n, uint32_t level);

// Target macro 48: the same for a signed byte widened, in W: the high
// byte less the word's low byte where the byte is negative; temporary
// byte 4 keeps the byte.
void arith_widened_sbyte_word_product(tree_node *n, uint32_t level);

// The constants of the run-time routines (lldivk.c) for a long's quotient
// or remainder by its constant right operand at `n`: `which` 0 the
// reciprocal's multiplier, 1 its shift (bit 7 set for the 33-bit form, bit
// 6 for a negative divisor, bit 5 for a signed dividend), 2 the divisor's
// magnitude.
uint32_t arith_long_divisor(const tree_node *n, uint32_t which);

// Target macro 43: x += k, -=, &=, |= or ^= for a constant k on a word,
// three-byte value or long in memory, byte by byte: the bytes k leaves as
// they are skipped (and a sum's bytes below its first non-zero byte of k),
// clrf, setf, comf, incf or decf where a byte of k makes them do, W loaded
// only with a byte it does not hold.
void arith_op_constant_in_place(tree_node *n, uint32_t level);

// Target macro 44: the low 32 bits of a long times a constant of magnitude
// 2 to 255 (predicate BYTEFACTOR) into the node's temporary: four byte
// products, the result negated for a negative constant.
void arith_long_by_byte_constant(tree_node *n, uint32_t level);
