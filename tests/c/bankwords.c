/* bank1 to bank3 choose nothing on the PIC18, where the code generator
   places every object itself: they are taken, and ignored with a warning,
   on objects, parameters, pointers and a function (using 2). */
volatile unsigned char r[6];
bank1 unsigned char a = 5;
static bank2 int b;
unsigned char * bank3 p = &a;

static int twice(bank3 int v) { return v * 2; }

void banked(void) using 2 { r[5] = 9; }

void main(void)
{
	static bank1 unsigned char count;

	b = 300;
	count = a + 1;
	r[0] = count;
	r[1] = b >> 8;
	r[2] = twice(b) & 0xFF;
	r[3] = *p;
	r[4] = sizeof a;
	banked();
	for (;;)
		continue;
}
