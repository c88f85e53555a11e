/* Declarations that name what they declare before it is complete: an
   array of unknown size in its own initialiser; a typedef of a structure's
   name before the structure; a tag declared alone in a block, which hides
   the outer one from there on; a function pointer type whose parameter is
   a structure that holds that type, in that structure and another. */
void *self[] = { 0, &self[0], 0 };

typedef struct node node;
struct node {
	node *next;
	unsigned char value;
};
node first, second = { &first, 7 };

struct tag {
	int x;
};

struct T;
typedef unsigned char (*by_address)(struct T *);
typedef unsigned char (*by_value)(struct T);
struct T {
	by_address a;
	by_value v;
	unsigned char n;
};
struct U {
	by_address a;
	by_value v;
} u;

volatile unsigned char r[10];

void hidden(void)
{
	struct tag;
	struct holder {
		struct tag *p;
	} a;
	struct tag {
		unsigned char c;
	} b;

	a.p = &b;
	a.p->c = 9;
	r[5] = b.c;
	r[6] = sizeof b;
}

unsigned char through(struct T *p)
{
	return p ? p->n + 1 : 100;
}

unsigned char copied(struct T t)
{
	return t.n + 2;
}

void main(void)
{
	struct tag outer;
	struct T t;

	r[0] = sizeof self / sizeof self[0];
	r[1] = self[1] == (void *)&self[0];
	r[2] = self[2] == 0;
	first.value = 4;
	r[3] = second.next->value + second.value;
	r[4] = second.next == &first;
	hidden();
	r[7] = sizeof outer;
	t.n = 20;
	u.a = through;
	u.v = copied;
	t.a = u.a;
	r[8] = u.a(0) + t.a(&t);
	r[9] = u.v(t);
	for (;;)
		continue;
}
