/* Pointers to const and pointers to RAM meet: a pointer to const cast to a
   plain one and stored, compared with a plain one by every operator, a
   string literal returned through a cast, and a call through a function
   pointer member of a table reached through a cast pointer to const (as
   an event framework's virtual calls are; the table's other function is
   never called, so its parameter reaches every space), and a table of
   pointers to const initialised with the address of a const member of a
   structure in RAM and of a const object. On a chip with
   program memory past 64K a pointer to const takes three bytes, a pointer
   to RAM two. */
typedef struct vt vt;
typedef struct {
	vt const *vptr;
	unsigned x;
} object;
struct vt {
	void (*init)(object *const me);
};
typedef struct {
	vt super;
	unsigned char (*post)(object *const me, unsigned par);
} derived_vt;

static void obj_init(object *const me)
{
	me->x = 0;
}

static unsigned char obj_post(object *const me, unsigned par)
{
	me->x = par + 1;
	return 1;
}

static derived_vt const table = {{&obj_init}, &obj_post};
static object obj;

struct held {
	signed char tag;
	const int value;
};
static struct held held = {1, 1700};
static const int rom_value = 1701;
static const int *picks[2] = {&held.value, &rom_value};
volatile int picked[2];

char buf[8] = "abcdefg";
const char rom[] = "xyz";
char *end;
const char *s;
volatile unsigned char r[6];
volatile unsigned char cmp[7];
volatile unsigned posted;

static char *plain(const char *p)
{
	return (char *)p;
}

static char *text(unsigned char which)
{
	if (which)
		return (char *)"no";
	return (char *)"yes";
}

static unsigned char compare(char *d, const char *c)
{
	return (unsigned char)((d == c) | (d != c) << 1 | (d < c) << 2 | (d > c) << 3 | (d <= c) << 4 |
			       (d >= c) << 5);
}

/* Relational operators are defined only within one object. */
static unsigned char equal(char *d, const char *c)
{
	return (unsigned char)((d == c) | (d != c) << 1);
}

static void serve(void)
{
	object *const ao = &obj;
	r[5] = (*((derived_vt const *)(ao->vptr))->post)(ao, 1699);
}

void main(void)
{
	s = buf + 2;
	end = (char *)s;
	r[0] = *end;
	r[1] = *plain(rom + 1);
	r[2] = plain(buf + 3)[1];
	r[3] = text(0)[1];
	r[4] = text(1)[0];
	cmp[0] = compare(buf + 1, buf);
	cmp[1] = compare(buf, buf + 1);
	cmp[2] = compare(buf + 4, s + 2);
	cmp[3] = compare(end, s);
	cmp[4] = compare(buf + 7, buf + 7);
	cmp[5] = equal(buf, rom);
	cmp[6] = equal(buf + 2, s);
	obj.vptr = &table.super;
	serve();
	posted = obj.x;
	picked[0] = *picks[0];
	picked[1] = *picks[1];
	for (;;)
		continue;
}
