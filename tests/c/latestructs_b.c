/* The other file of latestructs.c: the objects' functions and tables. */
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

/* obj_set stores one more than its argument and obj_get multiplies by k, while the obj2 pair
   stores one less and adds k. Setting 1699 and then getting with k = 3 gives 5100 through
   base_table and 1701 through derived_table. */
static void obj_set(obj *me, unsigned int v) { me->x = v + 1; }
static unsigned int obj_get(const obj *me, unsigned char k) { return me->x * k; }
static void obj2_set(obj *me, unsigned int v) { me->x = v - 1; }
static unsigned int obj2_get(const obj *me, unsigned char k) { return me->x + k; }
static const struct vt base_table = { obj_set, obj_get };
static const struct vt derived_table = { obj2_set, obj2_get };
/* A constructor must run before any call through vptr, because it is what points vptr at a table;
   it also starts x at 0. */
void obj_ctor(obj *me) { me->vptr = &base_table; me->x = 0; }
void obj2_ctor(obj *me) { me->vptr = &derived_table; me->x = 0; }

unsigned long fired;
static void on_timer(unsigned long t, unsigned char id) { fired = t * id; }
void timer_ctor(timer *t, unsigned char id) { t->on = on_timer; t->id = id; }

/* Returns the new total: starting from 5, adding 70000 and then -3 gives 70002. */
static long add(counter *c, long v) { c->acc += v; return c->acc; }
const struct ops counting = { add };
