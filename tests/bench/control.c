/* Control code in 32-bit floating point, as a motor or temperature loop
   runs it: a Kalman filter of two states (position and velocity) tracks a
   noisy measurement of a first-order plant, and a PID controller with
   output limits and a clamped integral drives the plant from the
   filtered position. Each step turns an integer noise sample into a float
   and the controller's output back into an integer.
   TOVRA18-FLAGS: --double=32
   RESULTS: duty_sum:4 position:4 velocity:4 saturated:1 */
#ifdef HOST_CHECK
#include <stdio.h>
typedef float real;
typedef unsigned short u16;
#else
typedef double real;
typedef unsigned int u16;
void bench_done(void)
{
	for (;;)
		continue;
}
#endif

#define STEPS 24

struct pid {
	real kp, ki, kd;
	real dt, rate;   /* the step and its inverse */
	real integral, last_error;
	real low, high;  /* output limits */
};

struct kalman {
	real x0, x1;             /* position, velocity */
	real p00, p01, p10, p11; /* covariance */
	real q0, q1, r;          /* process and measurement noise */
	real dt;
};

struct pid pid = {2.5, 0.8, 0.05, 0.01, 100.0, 0.0, 0.0, -50.0, 50.0};
struct kalman filter = {0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.001, 0.01, 0.25, 0.01};
volatile long duty_sum, position, velocity;
volatile unsigned char saturated;

real pid_step(struct pid *c, real setpoint, real measured)
{
	real error = setpoint - measured;
	real derivative, out;

	c->integral += c->ki * error * c->dt;
	if (c->integral > c->high)
		c->integral = c->high;
	else if (c->integral < c->low)
		c->integral = c->low;
	derivative = (error - c->last_error) * c->rate;
	c->last_error = error;
	out = c->kp * error + c->integral + c->kd * derivative;
	if (out > c->high) {
		out = c->high;
		saturated++;
	} else if (out < c->low) {
		out = c->low;
		saturated++;
	}
	return out;
}

void kalman_step(struct kalman *k, real z)
{
	real s, k0, k1, y, p00, p01;

	/* Predict: the position moves by the velocity. */
	k->x0 += k->dt * k->x1;
	k->p00 += k->dt * (k->p10 + k->p01 + k->dt * k->p11) + k->q0;
	k->p01 += k->dt * k->p11;
	k->p10 += k->dt * k->p11;
	k->p11 += k->q1;
	/* Update from the position measured. */
	s = k->p00 + k->r;
	k0 = k->p00 / s;
	k1 = k->p10 / s;
	y = z - k->x0;
	k->x0 += k0 * y;
	k->x1 += k1 * y;
	p00 = k->p00;
	p01 = k->p01;
	k->p00 -= k0 * p00;
	k->p01 -= k0 * p01;
	k->p10 -= k1 * p00;
	k->p11 -= k1 * p01;
}

#ifdef HOST_CHECK
int main(void)
#else
void main(void)
#endif
{
	real plant = 0.0, u, z, setpoint;
	u16 seed = 1;
	int sample;
	unsigned char i;

	for (i = 0; i < STEPS; i++) {
		setpoint = i < STEPS / 2 ? 20.0 : 5.0;
		seed = seed * 25173u + 13849u;
		sample = (int)(seed >> 8) - 128;
		z = plant + sample * 0.01;
		kalman_step(&filter, z);
		u = pid_step(&pid, setpoint, filter.x0);
		plant += (u - plant) * 0.05;
		duty_sum += (long)(u * 10.0);
	}
	position = (long)(filter.x0 * 1000.0);
	velocity = (long)(filter.x1 * 1000.0);
#ifdef HOST_CHECK
	printf("duty_sum=%lu\nposition=%lu\nvelocity=%lu\nsaturated=%u\n", (unsigned long)(unsigned int)duty_sum,
	       (unsigned long)(unsigned int)position, (unsigned long)(unsigned int)velocity, saturated);
	return 0;
#else
	bench_done();
#endif
}
