/* Opaque handles across files: this file sees struct obj and struct ring
   only as tags (as a header gives them), the other file completes them and
   works on them. struct note goes the other way: complete here, a tag
   there. Handles are kept in arrays and structures, passed through calls
   and through a pointer to a function, and compared. */
typedef struct obj *handle;
handle obj_make(unsigned char v);
unsigned char obj_get(handle h);
void obj_add(handle h, unsigned char k);
handle obj_pick(handle a, handle b);

struct ring;
struct ring *ring_of(unsigned char n);
unsigned int ring_sum(const struct ring *r);

struct note {
	unsigned char tag;
	unsigned int count;
};
unsigned int note_weigh(struct note *n);
struct note shared_note = {3, 500};

volatile unsigned char r[8];
volatile unsigned int rw[4];

struct holder {
	handle first;
	struct ring *ring;
	unsigned char (*get)(handle);
} hold;

handle kept[3];

static unsigned char twice(handle h, unsigned char (*get)(handle)) { return (unsigned char)(get(h) * 2); }

void main(void)
{
	unsigned char k;
	for (k = 0; k < 3; k++)
		kept[k] = obj_make((unsigned char)(10 * k + 1));
	hold.first = kept[1];
	hold.get = obj_get;
	hold.ring = ring_of(4);
	obj_add(kept[2], 5);
	r[0] = obj_get(kept[0]);
	r[1] = hold.get(hold.first);
	r[2] = obj_get(kept[2]);
	r[3] = twice(kept[1], obj_get);
	r[4] = obj_pick(kept[0], kept[2]) == kept[2];
	r[5] = obj_pick(kept[1], 0) == kept[1];
	r[6] = kept[0] != kept[1];
	r[7] = hold.first == kept[1];
	rw[0] = ring_sum(hold.ring);
	rw[1] = ring_sum(ring_of(2));
	rw[2] = note_weigh(&shared_note);
	rw[3] = shared_note.count;
	for (;;)
		;
}
