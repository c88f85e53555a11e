/* Elements of arrays reached several times in a row, in one statement or
   in neighbouring ones, with the index changed in between in the ways C
   allows: by a plain store, a step inside the statement, a store through a
   pointer, a call, a branch that joins back, a loop that goes round. */
struct mover {
	int x, y;
	signed char dx, dy;
	unsigned char colour;
	unsigned int turns;
};

volatile int out[27];
volatile unsigned char ob[8];
struct mover o[6];
int w[10];
struct pair {
	int f0, f1;
};
struct tagged {
	int v;
	const struct pair k;
} tg[4] = {{1, {10, 11}}, {2, {20, 21}}, {3, {30, 31}}, {4, {40, 41}}};
unsigned char gi;

void step_gi(void) { gi++; }

void set_through(unsigned char *p) { *p = 4; }

unsigned char one_of(unsigned char v) { return v - 1; }

/* The index changed through a pointer to it, and by a call that changes a
   global index; both indexes are locals whose address is taken. */
void through_pointers(void)
{
	unsigned char i, k, *pi;

	i = 5;
	pi = &i;
	w[i] = 7;
	*pi = 6;
	w[i] += w[i] + 3;
	out[15] = w[6];
	out[16] = w[5];
	gi = 1;
	w[gi] = 11;
	step_gi();
	w[gi] = w[gi] * 2;
	out[17] = w[2];
	k = 2;
	set_through(&k);
	w[k] = w[k] - 1;
	out[18] = w[4];
}

/* A const member beside a plain one: a pointer to it may reach program
   memory, and be of another size. */
void tagged_reads(void)
{
	unsigned char k;

	k = one_of(2);
	out[24] = tg[k].k.f1;
	out[25] = tg[k].v + tg[k].k.f0;
}

void main(void)
{
	unsigned char i, k;
	unsigned int n;
	signed char s;

	for (i = 0; i < 6; i++) {
		o[i].x = (int)(i * 40) - 30;
		o[i].y = (int)(150 - i * 11);
		o[i].dx = (signed char)(i * 3 - 7);
		o[i].dy = (signed char)(5 - i);
		o[i].colour = i;
		o[i].turns = 0;
	}
	for (i = 0; i < 10; i++)
		w[i] = (int)(i * 100) - 300;
	/* The kernel of a small game: several members of one element. */
	for (k = 0; k < 30; k++)
		for (i = 0; i < 6; i++) {
			o[i].x += o[i].dx;
			if (o[i].x < 0 || o[i].x > 200) {
				o[i].dx = (signed char)-o[i].dx;
				o[i].x += o[i].dx;
				o[i].turns++;
			}
			o[i].y += o[i].dy;
			if (o[i].y < 0 || o[i].y > 150) {
				o[i].dy = (signed char)-o[i].dy;
				o[i].y += o[i].dy;
				o[i].turns++;
			}
		}
	for (i = 0; i < 6; i++) {
		out[i] = o[i].x;
		out[i + 6] = o[i].y + (int)o[i].turns * 1000;
	}
	/* The index stored between two uses. */
	i = 2;
	o[i].colour = 50;
	i = 3;
	o[i].colour = o[i].colour + 7;
	ob[0] = o[2].colour;
	ob[1] = o[3].colour;
	/* The index stepped inside the statement that reads the element. */
	i = 1;
	out[12] = w[i * 3] > 0 ? w[i * 3] : (i++, w[i * 3 - 3] + w[i * 3]);
	out[13] = i;
	i = 2;
	out[14] = (w[i * 3] != 0 && (--i, w[i * 3] != w[i * 3 + 3])) ? w[i * 3] : w[i * 3 + 3];
	through_pointers();
	/* A branch that changes the index, then joins back. */
	n = 0;
	for (i = 0; i < 6; i++) {
		k = i;
		o[k].turns = 0;
		if (o[k].x > 100)
			k = (unsigned char)(k + 1) % 6;
		o[k].turns += 3;
		n += o[k].turns;
	}
	out[19] = (int)n;
	/* A negative index part, and members past the first of an element
	   reached by a signed index. */
	s = 3;
	o[s - 1].dy = 9;
	o[s - 1].y = o[s - 1].dy * 2 + o[s - 2].dy;
	out[20] = o[2].y;
	for (s = 5; s >= 0; s--)
		o[s].colour = (unsigned char)(o[s].dx + o[s].dy + o[s].colour);
	for (i = 0; i < 6; i++)
		ob[2 + i] = o[i].colour;
	/* A loop whose index changes only at its end: each pass its own element. */
	n = 0;
	i = 0;
	do {
		w[i * 3 % 10] += w[i * 3 % 10];
		n += (unsigned int)w[i * 3 % 10];
		i++;
	} while (i < 7);
	out[21] = (int)n;
	out[22] = w[0] + w[2];
	out[23] = w[8];
	tagged_reads();
	/* A label between two uses, reached again from below with another index. */
	n = 0;
	i = 1;
	n += (unsigned int)w[i * 3];
again:
	n += (unsigned int)w[i * 3] * 3;
	if (++i < 4)
		goto again;
	out[26] = (int)n;
	for (;;)
		continue;
}
