/* Loop conditions that assign a local from a value stepping a local by one,
   as (c = *s++) != 0: the assignment is made before the test, the pointer
   stepped after its read. Up and down, compares with 0 and with other
   constants, signed and unsigned, a parameter assigned, a counter stepped
   rather than a pointer, a break out of the loop after the step, and the
   forms left as they were: a volatile or global target, words (a step of
   two), a pointer stepped apart. Byte counters tested as they count down
   (n-- != 0, which decf's borrow answers): from 0, 1 and 255, signed,
   through a pointer, in an if, and the value they are left with. */
typedef unsigned char u8;
typedef unsigned int u16;

volatile u8 r[24];
volatile u16 rw[8];

const char text[] = "walk the line";
u8 bytes[12] = {5, 9, 200, 1, 7, 0, 3, 3, 0x80, 0xFF, 0, 4};
u16 words[6] = {0x1234, 0xFFFF, 0x8000, 7, 0, 99};
signed char signs[8] = {3, -1, 5, -128, 127, 0, -7, 2};
u8 g;

u8 sum_to_zero(const u8 *s)
{
	u8 t = 0, c;
	while ((c = *s++) != 0)
		t += c;
	return t;
}

u16 length(const char *s)
{
	u16 n = 0;
	char c;
	while ((c = *s++))
		n += (u8)c;
	return n;
}

/* Down, and a compare with another constant. */
u8 back_to(const u8 *end, u8 stop)
{
	u8 n = 0, c;
	while ((c = *end--) != 3)
		n ^= c;
	return n + stop;
}

u16 word_sum(const u16 *p)
{
	u16 t = 0, w;
	while ((w = *p++) != 0)
		t += w;
	return t;
}

/* A signed compare, the pointer a parameter it assigns. */
u8 count_positive(const signed char *p, signed char v)
{
	u8 n = 0;
	while ((v = *p++) > 0)
		n++;
	return (u8)(n * 16 + (u8)v);
}

/* A counter stepped, not a pointer. */
u8 countdown(u8 n)
{
	u8 k, t = 0;
	while ((k = n--) > 2)
		t += k;
	return (u8)(t + n);
}

/* A break after the step: the pointer must have moved already. */
u8 first_big(const u8 *p, const u8 **at)
{
	u8 c;
	while ((c = *p++) != 0)
		if (c > 100)
			break;
	*at = p;
	return c;
}

u8 into_volatile(const u8 *s)
{
	volatile u8 c;
	u8 n = 0;
	while ((c = *s++) != 0)
		n++;
	return n;
}

u8 into_global(const u8 *s)
{
	u8 n = 0;
	while ((g = *s++) != 0)
		n++;
	return n;
}

u8 by_two(const u8 *s)
{
	u8 n = 0, c;
	while ((c = *s) != 0) {
		s += 2;
		n += c;
	}
	return n;
}

u8 counts(u8 n)
{
	u8 t = 0;
	while (n--)
		t += 3;
	return (u8)(t + n);
}

signed char signed_counts(signed char n)
{
	signed char t = 0;
	while (n--)
		t += 2;
	return (signed char)(t + n);
}

u8 through_pointer(u8 *c)
{
	u8 t = 0;
	while ((*c)--)
		t++;
	return t;
}

u8 once(u8 k)
{
	if (k-- != 0)
		return (u8)(k + 100);
	return k;
}

void main(void)
{
	const u8 *at;

	r[0] = sum_to_zero(bytes);
	r[1] = sum_to_zero(bytes + 6);
	r[2] = sum_to_zero(bytes + 5);
	rw[0] = length(text);
	rw[1] = length(text + 13);
	r[3] = back_to(bytes + 11, 1);
	r[4] = back_to(bytes + 7, 2);
	rw[2] = word_sum(words);
	rw[3] = word_sum(words + 4);
	r[5] = count_positive(signs, 9);
	r[6] = count_positive(signs + 2, 9);
	r[7] = countdown(10);
	r[8] = countdown(1);
	r[9] = first_big(bytes, &at);
	r[10] = (u8)(at - bytes);
	r[11] = first_big(bytes + 3, &at);
	r[12] = (u8)(at - bytes);
	r[13] = into_volatile(bytes + 6);
	r[14] = (u8)(into_global(bytes) * 16 + g);
	r[15] = by_two(bytes);
	rw[4] = (u16)(bytes[11] + words[5]);
	r[16] = counts(0);
	r[17] = counts(1);
	r[18] = counts(255);
	r[19] = (u8)signed_counts(5);
	r[20] = through_pointer(&bytes[1]);
	r[21] = bytes[1];
	r[22] = once(0);
	r[23] = once(7);
	for (;;)
		continue;
}
