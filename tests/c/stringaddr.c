/* The address of a string literal points to the whole array of its
   characters: its size, its steps and its elements are the array's. */
volatile unsigned char r[8];
const char (*ps)[4] = &"abc";
const char (*rows[2])[3] = {&"xy", &"uv"};

void main(void)
{
	const char (*p)[5] = &"wxyz";
	r[0] = sizeof *&"abcd";
	r[1] = (*p)[1];
	r[2] = (unsigned char)((const char *)(p + 1) - (const char *)p);
	r[3] = sizeof *ps;
	r[4] = (*ps)[2];
	r[5] = (*rows[1])[0];
	r[6] = (*rows[0])[1];
	r[7] = *(const char *)ps == 'a';
	for (;;)
		continue;
}
