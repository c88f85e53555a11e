/* Declarations that name what they declare before it is complete: an
   array of unknown size in its own initialiser. */
void *self[] = { 0, &self[0], 0 };

volatile unsigned char r[3];

void main(void)
{
	r[0] = sizeof self / sizeof self[0];
	r[1] = self[1] == (void *)&self[0];
	r[2] = self[2] == 0;
	for (;;)
		continue;
}
