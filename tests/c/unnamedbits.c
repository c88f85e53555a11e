/* Unnamed bit-fields take no value of an initialiser list, zero-width or
   not: the values go to the named members after them, and a union takes
   its value through its first named member. */
volatile unsigned char r[12];

struct after_zero { char a; int : 0; char b; };
struct zero_between { unsigned x : 3; unsigned : 0; unsigned y : 2; char c; };
struct gap { unsigned lo : 2; unsigned : 3; unsigned hi : 3; char tail; int : 0; };

struct after_zero s1 = { 1, 2 };
struct zero_between s2 = { 5, 3, 9 };
struct gap s3 = { 3, 6, 7 };
union first_unnamed { unsigned : 3; unsigned char c; } u1 = { 9 };

void main(void)
{
	struct after_zero l1 = { 11, 12 };
	struct gap l3 = { 2, 5, 13 };
	union first_unnamed lu = { 201 };

	r[0] = s1.a;
	r[1] = s1.b;
	r[2] = s2.x;
	r[3] = s2.y;
	r[4] = s2.c;
	r[5] = s3.lo + 10 * s3.hi;
	r[6] = s3.tail;
	r[7] = l1.a + l1.b;
	r[8] = l3.lo + 10 * l3.hi;
	r[9] = l3.tail;
	r[10] = u1.c;
	r[11] = lu.c;
	for (;;)
		continue;
}
