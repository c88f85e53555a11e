/* Initialised local arrays larger than a bank, whose initial values are
   copied from program memory at each call: 600 bytes of words and a
   table of 2,050 bytes, which fits the RAM only because its initial
   values take none. Each call starts from the initial values again. */
volatile int r[4];
volatile unsigned char rb[4];
unsigned int k;

int words(unsigned int i)
{
	int t[300] = {1, 2, 3};
	t[299] = 9;
	t[i] += 5;
	return t[i] + t[299] + t[2];
}

unsigned char table(unsigned int i)
{
	unsigned char t[2050] = {1, 2, 3};
	t[2049] = 7;
	t[i] += 3;
	return t[i] + t[2049] + t[1];
}

void main(void)
{
	k = 2;
	r[0] = words(k);
	r[1] = words(299);
	r[2] = words(150);
	rb[0] = table(0);
	rb[1] = table(2049);
	rb[2] = table(1000);
	r[3] = words(0);
	for (;;)
		continue;
}
