/* The other file: its interface is declared on the tags first, as a header
   would give it, and the structures are completed further down. */
typedef struct obj *handle;
/* Each obj_make call takes the next slot of pool, and used only grows, so the three calls main
   makes fill all three slots in order. */
handle obj_make(unsigned char v);
unsigned char obj_get(handle h);
void obj_add(handle h, unsigned char k);
handle obj_pick(handle a, handle b);

struct ring;
struct ring *ring_of(unsigned char n);
unsigned int ring_sum(const struct ring *r);

struct note;
unsigned int note_weigh(struct note *n);
extern struct note shared_note;

struct obj {
	unsigned char value;
	unsigned char extra;
};

struct ring {
	unsigned char n;
	unsigned int cells[4];
};

struct note {
	unsigned char tag;
	unsigned int count;
};

static struct obj pool[3];
static unsigned char used;
static struct ring rings[2];

handle obj_make(unsigned char v)
{
	handle h = &pool[used++];
	h->value = v;
	/* extra is always value plus one, so obj_get gives 2v+1 until obj_add changes value: v=21
	   gives 43, and after obj_add(h, 5) it gives 26+22=48. */
	h->extra = (unsigned char)(v + 1);
	return h;
}

unsigned char obj_get(handle h) { return (unsigned char)(h->value + h->extra); }

void obj_add(handle h, unsigned char k) { h->value += k; }

/* A null b returns a without reading through b. */
handle obj_pick(handle a, handle b) { return b && obj_get(b) > obj_get(a) ? b : a; }

struct ring *ring_of(unsigned char n)
{
	/* n & 1 picks the slot, so ring_of(4) and ring_of(2) share rings[0] and the later call
	   overwrites the earlier ring. */
	struct ring *r = &rings[n & 1];
	unsigned char k;
	r->n = n;
	for (k = 0; k < n; k++)
		r->cells[k] = (unsigned int)(k * 300u + n);
	return r;
}

unsigned int ring_sum(const struct ring *r)
{
	unsigned int s = 0;
	unsigned char k;
	for (k = 0; k < r->n; k++)
		s += r->cells[k];
	return s;
}

unsigned int note_weigh(struct note *n)
{
	/* shared_note is the object main passes, so tag 3 and count 500 give count 503 and a result of
	   503*2+3=1009. */
	n->count += n->tag;
	return n->count * 2u + shared_note.tag;
}
