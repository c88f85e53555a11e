/* Stores through pointers that reach only program memory (a const array
   whose address was cast to a plain pointer, a string literal): no store
   can be made there, so each is left out with a warning, while what its
   operands do and the value it would have stored are kept. */
const char k[4] = {1, 2, 3, 4};
char *cn;
char *name;
volatile unsigned char r[5];
unsigned char i;

unsigned char side(void)
{
	r[3]++;
	return 1;
}

void main(void)
{
	name = "ab";
	cn = (char *)k;
	if (i == 9) {
		cn[i] = 5;
		name[i] = 0;
	}
	cn[side()] += 2;
	r[0] = (cn[2] = 7) + 1;
	r[1] = cn[1];
	r[2] = (cn[0] += 3);
	r[4] = name[1];
	for (;;)
		continue;
}
