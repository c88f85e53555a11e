/* The compiled stack in the access bank, with no variable placed before
   it: the linker lays it out, and it too leaves address 0 free. */
volatile unsigned char r[100];

void take(void)
{
	char buf[40] = "";
	char *p = buf;
	r[0] = (p != 0);
	r[1] = *p + 5;
	r[2] = (buf == (char *)0);
}

void main(void)
{
	take();
	for (;;)
		continue;
}
