/* Tentative definitions at file scope: with the definition that follows
   them, or with each other, they declare one object; an array of unknown
   size takes its size from a later declaration. */
unsigned int n;
unsigned int n = 30;
static int s;
static int s = -5;
int t;
int t;
int t = 7;
int u = 9;
int u;
int a[];
int a[3] = {1, 2, 3};
int b[];
int b[4];
struct pt {
	int x, y;
} p;
struct pt p = {4, 5};
int z;
int z;
int *pa = a;
int *pb = b + 3;

volatile int r[11];

void main(void)
{
	b[3] = 40;
	r[0] = n;
	r[1] = s;
	r[2] = t;
	r[3] = u;
	r[4] = a[0] + a[1] + a[2];
	r[5] = p.x * p.y;
	r[6] = z;
	r[7] = sizeof a + sizeof b;
	r[8] = pa[2];
	r[9] = *pb;
	r[10] = b[0];
	for (;;)
		continue;
}
