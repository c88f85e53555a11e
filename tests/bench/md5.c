/* MD5 of a 100-byte message, padded to two 64-byte blocks: 32-bit adds,
   logic and rotates by amounts from a table, with the 64 constants in
   program memory, as a boot loader checks the image it received.
   RESULTS: digest_a:4 digest_b:4 digest_c:4 digest_d:4 */
#ifdef HOST_CHECK
#include <stdio.h>
typedef unsigned int u32;
#else
typedef unsigned long u32;
void bench_done(void) { for (;;) continue; }
#endif
typedef unsigned char u8;

#define LENGTH 100
#define BLOCKS 2

/* The integer part of |sin(i + 1)| * 2^32. */
const u32 sines[64] = {
	0xD76AA478ul, 0xE8C7B756ul, 0x242070DBul, 0xC1BDCEEEul,
	0xF57C0FAFul, 0x4787C62Aul, 0xA8304613ul, 0xFD469501ul,
	0x698098D8ul, 0x8B44F7AFul, 0xFFFF5BB1ul, 0x895CD7BEul,
	0x6B901122ul, 0xFD987193ul, 0xA679438Eul, 0x49B40821ul,
	0xF61E2562ul, 0xC040B340ul, 0x265E5A51ul, 0xE9B6C7AAul,
	0xD62F105Dul, 0x02441453ul, 0xD8A1E681ul, 0xE7D3FBC8ul,
	0x21E1CDE6ul, 0xC33707D6ul, 0xF4D50D87ul, 0x455A14EDul,
	0xA9E3E905ul, 0xFCEFA3F8ul, 0x676F02D9ul, 0x8D2A4C8Aul,
	0xFFFA3942ul, 0x8771F681ul, 0x6D9D6122ul, 0xFDE5380Cul,
	0xA4BEEA44ul, 0x4BDECFA9ul, 0xF6BB4B60ul, 0xBEBFBC70ul,
	0x289B7EC6ul, 0xEAA127FAul, 0xD4EF3085ul, 0x04881D05ul,
	0xD9D4D039ul, 0xE6DB99E5ul, 0x1FA27CF8ul, 0xC4AC5665ul,
	0xF4292244ul, 0x432AFF97ul, 0xAB9423A7ul, 0xFC93A039ul,
	0x655B59C3ul, 0x8F0CCC92ul, 0xFFEFF47Dul, 0x85845DD1ul,
	0x6FA87E4Ful, 0xFE2CE6E0ul, 0xA3014314ul, 0x4E0811A1ul,
	0xF7537E82ul, 0xBD3AF235ul, 0x2AD7D2BBul, 0xEB86D391ul,
};
/* Four rotate amounts for each of the four rounds. */
const u8 rotations[16] = { 7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21 };

u8 message[BLOCKS * 64];
u32 state[4];
volatile u32 digest_a, digest_b, digest_c, digest_d;

u32 rotl(u32 x, u8 n)
{
	return x << n | x >> (32 - n);
}

void mix_block(const u8 *p)
{
	u32 w[16], a, b, c, d, f, t;
	u8 i, g;

	for (i = 0; i < 16; i++, p += 4)
		w[i] = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
	a = state[0];
	b = state[1];
	c = state[2];
	d = state[3];
	for (i = 0; i < 64; i++) {
		if (i < 16) {
			f = (b & c) | (~b & d);
			g = i;
		} else if (i < 32) {
			f = (d & b) | (~d & c);
			g = (u8)(5 * i + 1) & 15;
		} else if (i < 48) {
			f = b ^ c ^ d;
			g = (u8)(3 * i + 5) & 15;
		} else {
			f = c ^ (b | ~d);
			g = (u8)(7 * i) & 15;
		}
		t = d;
		d = c;
		c = b;
		b += rotl(a + f + sines[i] + w[g], rotations[(i >> 4) << 2 | (i & 3)]);
		a = t;
	}
	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
}

#ifdef HOST_CHECK
int main(void)
#else
void main(void)
#endif
{
	u8 i;

	for (i = 0; i < LENGTH; i++)
		message[i] = (u8)(i * 37 + 11);
	message[LENGTH] = 0x80;
	for (i = LENGTH + 1; i < BLOCKS * 64 - 8; i++)
		message[i] = 0;
	/* The length in bits, little-endian, in the last eight bytes. */
	message[BLOCKS * 64 - 8] = (u8)(LENGTH * 8);
	message[BLOCKS * 64 - 7] = (u8)(LENGTH * 8 >> 8);
	for (i = BLOCKS * 64 - 6; i < BLOCKS * 64; i++)
		message[i] = 0;
	state[0] = 0x67452301ul;
	state[1] = 0xEFCDAB89ul;
	state[2] = 0x98BADCFEul;
	state[3] = 0x10325476ul;
	for (i = 0; i < BLOCKS; i++)
		mix_block(message + i * 64);
	digest_a = state[0];
	digest_b = state[1];
	digest_c = state[2];
	digest_d = state[3];
#ifdef HOST_CHECK
	printf("digest_a=%u\ndigest_b=%u\ndigest_c=%u\ndigest_d=%u\n", digest_a, digest_b, digest_c, digest_d);
	return 0;
#else
	bench_done();
#endif
}
