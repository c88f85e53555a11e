/* The smallest of the bank-crossing returns: a long constant returned by a
   function whose locals take more than a bank and whose one parameter
   arrives in W, main's block sized so that the returned value would lie at
   FEh to 101h. Its bytes were stored under the first one's bank. */
volatile unsigned char z;
volatile long r[4];
long k = 0x01020304L;
long f(unsigned char c)
{
	volatile unsigned char big[300];
	big[z] = c;
	if (c == 2) return 0x12345678L;
	return k;
}
void main(void)
{
	volatile unsigned char pad[236];
	pad[z] = 1;
	r[1] = f(2);
	r[2] = f(3);
	for (;;) continue;
}
