/* Structures completed late, across files, as an event framework lays its
   objects out: a structure of no tag points to one completed after it,
   whose members are function pointers. Calls through those members, made
   in this file on tables and objects that only the other file fills, pass
   their arguments to the functions the members point to. The other file
   reads the same declarations (as from one header). */
typedef struct { const struct vt *vptr; unsigned int x; } obj;
struct vt { void (*set)(obj *me, unsigned int v); unsigned int (*get)(const obj *me, unsigned char k); };
typedef struct { void (*on)(unsigned long t, unsigned char id); unsigned char id; } timer;
typedef struct { const struct ops *ops; long acc; } counter;
struct ops { long (*add)(counter *c, long v); };
void obj_ctor(obj *me);
void obj2_ctor(obj *me);
void timer_ctor(timer *t, unsigned char id);
extern const struct ops counting;
extern unsigned long fired;

volatile unsigned int r[4];
volatile unsigned long rl[2];

void main(void)
{
	obj a, b;
	timer t;
	counter c;
	obj_ctor(&a);
	obj2_ctor(&b);
	a.vptr->set(&a, 1699);
	b.vptr->set(&b, 1699);
	r[0] = a.x;
	r[1] = b.x;
	r[2] = a.vptr->get(&a, 3);
	r[3] = b.vptr->get(&b, 3);
	timer_ctor(&t, 7);
	t.on(100000ul, t.id);
	rl[0] = fired;
	c.ops = &counting;
	c.acc = 5;
	counting.add(&c, 70000l);
	rl[1] = c.ops->add(&c, -3);
	for (;;)
		continue;
}
