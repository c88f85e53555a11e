/* Declarations that name what they declare before it is complete: an
   array of unknown size in its own initialiser; a typedef of a structure's
   name before the structure. */
void *self[] = { 0, &self[0], 0 };

typedef struct node node;
struct node {
	node *next;
	unsigned char value;
};
node first, second = { &first, 7 };

volatile unsigned char r[5];

void main(void)
{
	r[0] = sizeof self / sizeof self[0];
	r[1] = self[1] == (void *)&self[0];
	r[2] = self[2] == 0;
	first.value = 4;
	r[3] = second.next->value + second.value;
	r[4] = second.next == &first;
	for (;;)
		continue;
}
