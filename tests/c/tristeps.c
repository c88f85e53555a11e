/* A pointer that may reach RAM or program memory stepped back and forth
   by constants and by a count, and two such pointers subtracted: on a chip
   whose program memory passes 64K it holds three bytes, and a constant
   taken from it moves it back across the upper byte as well. */
const char rom[8] = "abcdefg";
char ram[8] = "tuvwxyz";
volatile unsigned char pick = 1;
volatile char rc[16];

void main(void)
{
	char *p;
	unsigned char k;
	unsigned int i = 3;
	for (k = 0; k < 2; k++) {
		p = pick == k ? ram : (char *)rom;
		p += 6;
		rc[8 * k] = *(p - 2);
		rc[8 * k + 1] = *(p - 1);
		p -= 3;
		rc[8 * k + 2] = *p;
		p--;
		rc[8 * k + 3] = *p;
		rc[8 * k + 4] = *(p - i + 2);
		rc[8 * k + 5] = *(p + 3 - 1);
		rc[8 * k + 6] = p - (pick == k ? ram : (char *)rom);
		rc[8 * k + 7] = *--p;
	}
	for (;;)
		continue;
}
