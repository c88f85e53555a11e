/* Steps over a pointer to void move by one byte, as the common extension
   does (with a warning): never by nothing. */
volatile unsigned char r[10];
volatile int d[2];
volatile unsigned char k = 2;

unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const unsigned char rom[4] = {40, 41, 42, 43};

void main(void) {
	void *p = buf;
	const void *q = rom;
	r[0] = *(unsigned char *)((void *)buf + 3);
	p++;
	r[1] = *(unsigned char *)p;
	p += k;
	r[2] = *(unsigned char *)p;
	--p;
	r[3] = *(unsigned char *)p;
	p = p - 1;
	r[4] = *(unsigned char *)p;
	r[5] = *(const unsigned char *)(q + k);
	q += 3;
	r[6] = *(const unsigned char *)q;
	r[7] = *(unsigned char *)(k + (void *)buf);
	d[0] = (void *)&buf[7] - (void *)&buf[1];
	d[1] = (const void *)rom - q;
	r[8] = sizeof(void *) == sizeof(char *);
	r[9] = (void *)(buf + 1) == (void *)buf + 1;
	for (;;)
		continue;
}
