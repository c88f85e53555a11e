/* sizeof over the result of every kind of operator: comparisons and logical
   operators give int, as do the promotions and arithmetic of small types;
   assignments, casts, commas and calls give their own types. The sizes are
   this target's: int 2, long 4, float 3. Truth values used as numbers come
   after them. */
struct pair {
	char c;
	long l;
};

char c = 3, buf[5], m[3][4];
int a = 7, i = 1, w[6];
long l = 70000;
float f = 1.5f;
struct pair s, ps[3], *pp = &s;
enum colour { RED, GREEN } e;

volatile unsigned char sizes[56];
volatile int truth[8];

/* Sizes known where only a constant may stand. */
char by_dimension[sizeof(a == 0) + sizeof(!c)];
static unsigned by_initialiser = sizeof(a && i) * 10 + sizeof(c < l);

char f_char(void) { return c; }
long f_long(void) { return l; }
struct pair f_pair(void) { return s; }
unsigned char in_param(char p[10]) { return sizeof p < sizeof buf; }

void main(void)
{
	unsigned char k = 0;
	/* Unary operators. */
	sizes[k++] = sizeof(!a);
	sizes[k++] = sizeof(!l);
	sizes[k++] = sizeof(!!c);
	sizes[k++] = sizeof(~c);
	sizes[k++] = sizeof(-c);
	sizes[k++] = sizeof(+c);
	sizes[k++] = sizeof(-l);
	sizes[k++] = sizeof(*pp);
	sizes[k++] = sizeof(++c);
	sizes[k++] = sizeof(l--);
	sizes[k++] = sizeof sizeof c;
	/* Comparisons and logical operators. */
	sizes[k++] = sizeof(a == 0);
	sizes[k++] = sizeof(c != c);
	sizes[k++] = sizeof(l < l);
	sizes[k++] = sizeof(f >= 1);
	sizes[k++] = sizeof(a && i);
	sizes[k++] = sizeof(c || l);
	sizes[k++] = sizeof((a == 0));
	/* Arithmetic, shifts and bitwise operators. */
	sizes[k++] = sizeof(c + c);
	sizes[k++] = sizeof(c * l);
	sizes[k++] = sizeof(c << l);
	sizes[k++] = sizeof(l >> c);
	sizes[k++] = sizeof(c & c);
	sizes[k++] = sizeof(f * c);
	sizes[k++] = sizeof(e + 0);
	sizes[k++] = sizeof('x');
	/* Conditionals: the arms' common type. */
	sizes[k++] = sizeof(a ? c : c);
	sizes[k++] = sizeof(a ? c : l);
	sizes[k++] = sizeof(a ? a == 1 : i == 2);
	sizes[k++] = sizeof(a ? s : *pp);
	/* Commas and assignments: the right operand's type, the left's. */
	sizes[k++] = sizeof(l, c);
	sizes[k++] = sizeof(c, a < i);
	sizes[k++] = sizeof(c = 5);
	sizes[k++] = sizeof(l += c);
	sizes[k++] = sizeof(c = l);
	/* Casts. */
	sizes[k++] = sizeof((char)l);
	sizes[k++] = sizeof((long)c);
	sizes[k++] = sizeof((unsigned char)(a == i));
	sizes[k++] = sizeof((float)a);
	/* Calls. */
	sizes[k++] = sizeof(f_char());
	sizes[k++] = sizeof(f_long());
	sizes[k++] = sizeof(f_pair());
	/* String literals. */
	sizes[k++] = sizeof("abc");
	sizes[k++] = sizeof(*"abc");
	sizes[k++] = sizeof("");
	/* Arrays of each kind, their elements and members. */
	sizes[k++] = sizeof buf;
	sizes[k++] = sizeof w;
	sizes[k++] = sizeof m;
	sizes[k++] = sizeof m[1];
	sizes[k++] = sizeof ps;
	sizes[k++] = sizeof ps[2].l;
	sizes[k++] = sizeof pp->c;
	sizes[k++] = in_param(buf);
	sizes[k++] = sizeof by_dimension;
	sizes[k++] = (unsigned char)by_initialiser;
	sizes[k++] = k;
	/* Truth values as numbers. */
	truth[0] = ~(a == 7);
	truth[1] = -(a > i);
	truth[2] = (a == 7) << 3;
	truth[3] = (a != 7) + (c < a) + !l;
	truth[4] = (int)sizeof(!a) * (a >= 7);
	truth[5] = (a == 7) - 2;
	truth[6] = (a && i) * 300;
	truth[7] = (unsigned char)(!(a < 0)) + 0x100;
	for (;;)
		;
}
