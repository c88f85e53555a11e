/* A block of locals larger than a bank, laid out so that the elements of a
   pointer array lie on both sides of a bank boundary (on the 18F4620 the
   block starts at 0Eh, so ptrs[0] ends at FFh and ptrs[1] begins at 100h).
   Each element is reached under its own bank, also where a stored
   element's value is read back as a narrower pointer. */
volatile unsigned char pick = 1;
volatile int r[6];
int a = 5, b = 7;
int *gp = &b;

void fill(unsigned char n)
{
	volatile unsigned char pre[238];
	int *ptrs[2];
	volatile unsigned char pad[300];
	unsigned int i;
	for (i = 0; i < sizeof pad; i++)
		pad[i] = n;
	pre[0] = n;
	ptrs[0] = &a;
	ptrs[1] = &b;
	r[0] = (ptrs[0] = gp) == &b;
	r[4] = ptrs[0] == gp;
	r[1] = ptrs[1] == gp;
	r[2] = *ptrs[0] + *ptrs[1];
	r[3] = pad[sizeof pad - 1] + pre[0];
}

void main(void)
{
	fill(pick + 2);
	for (;;)
		continue;
}
