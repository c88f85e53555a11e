/* Declarations that name what they declare before it is complete: an
   array of unknown size in its own initialiser; a typedef of a structure's
   name before the structure; a tag declared alone in a block, which hides
   the outer one from there on. */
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

volatile unsigned char r[8];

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

void main(void)
{
	struct tag outer;

	r[0] = sizeof self / sizeof self[0];
	r[1] = self[1] == (void *)&self[0];
	r[2] = self[2] == 0;
	first.value = 4;
	r[3] = second.next->value + second.value;
	r[4] = second.next == &first;
	hidden();
	r[7] = sizeof outer;
	for (;;)
		continue;
}
