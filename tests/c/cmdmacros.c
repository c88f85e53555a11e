/* Function-like macros given on the command line: "-DTWICE(x)=((x)*2)",
   "-DSUM(a,b)=((a)+(b))" and "-DONE(x)", which is 1 whatever x is. */
volatile int r[4];

void main(void)
{
	int k = 7;

	r[0] = TWICE(k);
	r[1] = SUM(k, 100);
	r[2] = ONE(k) + ONE();
	r[3] = TWICE(SUM(1, 2));
	for (;;)
		continue;
}
