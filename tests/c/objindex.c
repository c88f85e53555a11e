/* Indices added to an array's own address, which only reach its bytes:
   products and sums of counters of both signs, ends of arrays of 64 and
   200 bytes and the address one past them, and counters whose byte sums
   wrap around inside a loop (i + 255 is i - 1), in RAM and in ROM. */
volatile unsigned int r[14];

unsigned char b64[64];
unsigned char b200[200];
int w30[30];
unsigned char b256[256];
const int table[16] = {3, -5, 8, 13, -21, 34, 55, -89, 144, 233, -377, 610, 987, -1597, 2584, 4181};

unsigned int walk(unsigned char *from, unsigned char *end)
{
	unsigned int s = 0;
	while (from != end)
		s += *from++;
	return s;
}

void main(void)
{
	unsigned char i, k;
	signed char j;
	int n;
	unsigned int s;

	for (i = 0; i < 64; i++)
		b64[i] = (unsigned char)(i * 7 + 1);
	for (i = 0; i < 200; i++)
		b200[i] = (unsigned char)(i ^ 0x5A);
	for (i = 0; i < 30; i++)
		w30[i] = (int)(i * 1000) - 12000;
	i = 0;
	do
		b256[i] = (unsigned char)(i * 3);
	while (++i);

	s = 0;
	for (i = 1; i < 64; i++)
		s += b64[i - 1] ^ b64[i];
	r[0] = s;
	s = 0;
	for (k = 0; k < 32; k++)
		s += b64[k * 2] + b64[63 - k];
	r[1] = s;
	s = 0;
	for (j = -5; j < 5; j++)
		s += b200[j + 5] + b200[(j + 5) * 20 + 3];
	r[2] = s;
	s = 0;
	for (j = 29; j >= 0; j--)
		s += (unsigned int)w30[j] ^ (unsigned int)w30[29 - j];
	r[3] = s;
	s = 0;
	for (i = 1; i < 40; i++)
		s += b64[(unsigned char)(i + 255)];
	for (i = 20; i < 40; i++)
		s += b256[(unsigned char)(i * 3 + 200)];
	r[4] = s;
	s = 0;
	for (i = 0; i < 10; i++)
		s += b256[(unsigned char)(i + 250)];
	r[5] = s;
	r[6] = walk(b64, b64 + 64) + walk(&b200[0], &b200[200]);
	r[7] = walk(b200 + 199, b200 + 200);
	n = 0;
	for (k = 0; k < 16; k++)
		n += table[k] * (int)(k - 8);
	r[8] = (unsigned int)n;
	n = 0;
	for (k = 1; k < 16; k++)
		n += table[(unsigned char)(k + 255)] - table[15 - (k - 1)];
	r[9] = (unsigned int)n;
	k = 63;
	r[10] = b64[k] + b200[k * 3 + 10] + (unsigned int)w30[k / 3 + 8];
	j = -100;
	r[11] = b200[j + 199] + b200[j + 100];
	n = 150;
	r[12] = b200[n - 1] + b200[n * 2 - 101] + (unsigned int)table[n / 10];
	r[13] = b256[255] + b256[(unsigned char)(k + 193)];
	for (;;)
		continue;
}
