/* A state machine of tables of structures whose function-pointer members
   reach one another: a handler calls a helper that calls the exit of the
   current state and the entry of the next through the same table (no
   recursion). Each member's functions share one parameter area; a handler
   and the entry it reaches cannot, and need not. With BIG, the locals lie
   past the access bank, where the compiled stack is laid out at fixed
   addresses. */
typedef void (*action)(unsigned char arg);
typedef unsigned char (*handler)(unsigned char event, unsigned int data);
struct state {
	handler on_event;
	action entry;
	action exit;
	unsigned char id;
};

volatile unsigned char trace[24];
volatile unsigned int sums[3];
static unsigned char steps, current;
static const struct state *table;

static void note(unsigned char v)
{
	if (steps < sizeof trace)
		trace[steps++] = v;
}

static void transition(unsigned char next);

static void enter_idle(unsigned char arg) { note(10 + arg); }
static void leave_idle(unsigned char arg) { note(20 + arg); }
static void enter_run(unsigned char arg) { note(30 + arg); sums[0] += arg; }
static void leave_run(unsigned char arg) { note(40 + arg); }
static void enter_stop(unsigned char arg) { note(50 + arg); }
static void leave_stop(unsigned char arg) { note(60 + arg); }

static unsigned char idle_event(unsigned char event, unsigned int data)
{
#ifdef BIG
	volatile unsigned char scratch[100];
	scratch[event] = (unsigned char)data;
	data = scratch[event];
#endif
	note(70 + event);
	if (event == 1)
		transition(1);
	return (unsigned char)data;
}

static unsigned char run_event(unsigned char event, unsigned int data)
{
	note(80 + event);
	sums[1] += data;
	if (event == 2)
		transition(2);
	else if (event == 3)
		transition(0);
	return event;
}

static unsigned char stop_event(unsigned char event, unsigned int data)
{
	note(90 + event);
	sums[2] += data >> 1;
	if (event == 1)
		transition(0);
	return 0;
}

static const struct state states[3] = {
	{ idle_event, enter_idle, leave_idle, 0 },
	{ run_event, enter_run, leave_run, 1 },
	{ stop_event, enter_stop, leave_stop, 2 },
};

static void transition(unsigned char next)
{
	table[current].exit(table[current].id);
	current = next;
	table[current].entry(next + 1);
}

static unsigned char dispatch(unsigned char event, unsigned int data)
{
	const struct state *s = &table[current];
	return s->on_event(event, data);
}

void main(void)
{
#ifdef BIG
	volatile unsigned char big[150];
	big[0] = 0;
#endif
	static const unsigned char events[] = { 0, 1, 0, 2, 0, 1, 1, 3, 1, 2 };
	unsigned char k;
	table = states;
	states[0].entry(0);
	for (k = 0; k < sizeof events; k++)
		sums[0] += dispatch(events[k], 1000u + k);
	for (;;)
		continue;
}
