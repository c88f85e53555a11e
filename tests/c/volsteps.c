/* Steps and compound assignments of objects reached through volatile
   pointers, their values used: each pointer is read once per access, into
   a temporary, and the object stepped through that; for every integer
   size, with the object volatile too or not. */
#define STEPS(T, name, Q)                                                    \
	Q T name##_g, name##_r = 7;                                              \
	Q T *volatile name##_p = &name##_g;                                      \
	void name##_steps(void)                                                  \
	{                                                                        \
		name##_r = (*name##_p)++;                                            \
		(*name##_p)++;                                                       \
		name##_r += (*name##_p)--;                                           \
		name##_r = ++(*name##_p) + name##_r;                                 \
		*name##_p *= 3;                                                      \
		*name##_p <<= 2;                                                     \
		*name##_p >>= 1;                                                     \
	}

STEPS(unsigned char, b, )
STEPS(unsigned char, vb, volatile)
STEPS(int, w, )
STEPS(int, vw, volatile)
STEPS(long, l, )
STEPS(long, vl, volatile)

volatile unsigned char rb[4];
volatile int rw[4];
volatile long rl[4];

void main(void)
{
	b_steps();
	vb_steps();
	w_steps();
	vw_steps();
	l_steps();
	vl_steps();
	rb[0] = b_g, rb[1] = b_r, rb[2] = vb_g, rb[3] = vb_r;
	rw[0] = w_g, rw[1] = w_r, rw[2] = vw_g, rw[3] = vw_r;
	rl[0] = l_g, rl[1] = l_r, rl[2] = vl_g, rl[3] = vl_r;
	for (;;)
		continue;
}
