/* Switches on state locals, the dispatch laid out before the cases: a
   local that only ever holds values its cases name (also through ?:), so
   that the last test goes; and those that may hold another value (a
   constant no case names, a step, a store through a pointer, a
   parameter), which must still reach the default or the end. Byte and
   word switches, nested ones, a default first, cases falling into the
   next. */
volatile unsigned char trace[40], steps, outer_count;
volatile int wide_sum;
unsigned char input[12] = {3, 0, 1, 2, 2, 0, 3, 1, 9, 0, 1, 3};

static void note(unsigned char v)
{
	if (steps < sizeof trace)
		trace[steps] = v;
	steps++;
}

enum mode { IDLE, RUN, STOP };

static unsigned char from_parameter(enum mode m)
{
	switch (m) {
	case IDLE: return 10;
	case RUN: return 11;
	case STOP: return 12;
	}
	return 13;
}

void main(void)
{
	unsigned char k, s = 0, t = 0, u = 0, r = 0, *p;
	enum mode m = IDLE;
	int w = 100;

	for (k = 0; k < sizeof input; k++) {
		/* s holds 0, 1 or 2 only. */
		switch (s) {
		case 0:
			note(1);
			s = input[k] & 1 ? 1 : 2;
			break;
		case 1:
			note(2);
			s = 2;
			break;
		case 2:
			note(3);
			s = 0;
			break;
		}
		/* t is also given 5, which no case names. */
		switch (t) {
		case 0: note(4); t = 1; break;
		case 1: note(5); t = input[k] == 9 ? 5 : 0; break;
		}
		/* u counts up: any value. */
		switch (u) {
		default: note(6); break;
		case 1: note(7);
		case 2: note(8); break;
		}
		u++;
		/* m, nested in the byte switch of a copy of the input. */
		switch (input[k]) {
		case 0:
			switch (m) {
			case IDLE: note(9); m = RUN; break;
			case RUN: note(10); m = STOP; break;
			case STOP: note(11); m = IDLE; break;
			}
			break;
		case 3: outer_count++; break;
		}
		/* w on two bytes, given only case values. */
		switch (w) {
		case 100: wide_sum += 1; w = 300; break;
		case 300: wide_sum += 3; w = -2; break;
		case -2: wide_sum += 7; w = 100; break;
		}
	}
	note(from_parameter(RUN));
	note(from_parameter((enum mode)7));
	/* A store through a pointer gives r a value no case names. */
	p = &r;
	switch (r) {
	case 0: note(20); r = 1; break;
	case 1: note(21); break;
	}
	*p = 7;
	switch (r) {
	case 0: note(22); break;
	case 1: note(23); break;
	}
	for (;;)
		continue;
}
