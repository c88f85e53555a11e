/* util.c: weighs readings and keeps their total. */
unsigned int scale(unsigned int reading, unsigned char factor);
unsigned int average(void);
extern unsigned int total;
extern unsigned char count;
