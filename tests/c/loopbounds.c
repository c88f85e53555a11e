/* Loop bounds worked out by the closing test of each pass, some of which
   nothing in the loop changes and some of which it does: by a store in
   the body, through a pointer, in the test itself, or by a way into the
   loop that skips its start. */
volatile unsigned char out[16];
volatile unsigned int count[13];
unsigned char data[12];
int gm;

void bump(void) { gm++; }

unsigned char through(unsigned char k)
{
	unsigned char j, n = 0, *p = &k;

	for (j = 0; j < 9 - k; j++) {
		n++;
		if (j == 2) *p = 6;
	}
	return n;
}

void main(void)
{
	unsigned char i, j, t, m, k;
	signed char s;
	int lim;
	unsigned int n;

	for (i = 0; i < sizeof data; i++)
		data[i] = (unsigned char)(i * 7 + 3) ^ 0x55;
	/* A shrinking bound, nothing in the loop changes i. */
	n = 0;
	for (i = 0; i < sizeof data - 1; i++)
		for (j = 0; j < sizeof data - 1 - i; j++)
			if (data[j] > data[j + 1]) {
				t = data[j];
				data[j] = data[j + 1];
				data[j + 1] = t;
				n++;
			}
	count[0] = n;
	for (i = 0; i < sizeof data; i++)
		out[i] = data[i];
	/* The body changes the bound's operand. */
	m = 3;
	n = 0;
	for (j = 0; j < 20 - m; j++) {
		n++;
		if (j == 4) m = 12;
	}
	count[1] = n;
	/* The test changes it. */
	m = 0;
	n = 0;
	for (j = 0; ++m, j < 30 - 2 * m; j++)
		n++;
	count[2] = n;
	/* A signed bound below zero: the loop never runs; then one just above. */
	n = 0;
	for (s = -5, k = 3; s < k - 10; s++)
		n++;
	for (s = -9; s < k - 10; s++)
		n += 0x100;
	count[3] = n;
	/* Through a pointer to the bound's operand. */
	k = 1;
	count[4] = through(k);
	/* A way into the loop past its start. */
	n = 0;
	k = 2;
	j = 5;
	goto inside;
	for (j = 0; j < 10 - k; j++) {
		k = 0;
inside:
		n++;
	}
	count[5] = n;
	/* A call in the loop that changes a global bound. */
	gm = 0;
	n = 0;
	for (lim = 0; lim < 8 - gm; lim++) {
		n++;
		bump();
	}
	count[6] = n;
	/* A bound of a wider type: nothing narrows it. */
	lim = 300;
	n = 0;
	for (i = 0; i < lim - 100; i++)
		n++;
	count[7] = n;
	/* The outer test keeps i below 10: 10 - i fits a byte, as j does. */
	n = 0;
	for (i = 0; i < 10; i++)
		for (j = 0; j < 10 - i; j++)
			n += j;
	count[8] = n;
	/* An outer test that lets the bound fall below zero. */
	n = 0;
	for (i = 0; i < 20; i++)
		for (j = 0; j < 10 - i; j++)
			n++;
	count[9] = n;
	/* The outer test holds at the head, but i changes before the loop. */
	n = 0;
	for (i = 0; i < 5; i++) {
		m = i;
		i = 200;
		for (j = 0; j < 100 - i; j++)
			n++;
		i = m;
	}
	count[10] = n;
	/* A head reached by falling into it, not only by the test. */
	n = 0;
	i = 250;
	do {
		for (j = 0; j < 100 - i; j++)
			n++;
	} while (++i < 3);
	count[11] = n;
	/* An outer test on i seen as signed: it holds for i above 127. */
	n = 0;
	for (i = 200; (signed char)i < 5; i++) {
		for (j = 0; j < 100 - i; j++)
			n++;
		if (i == 201)
			break;
	}
	count[12] = n;
	for (;;)
		continue;
}
