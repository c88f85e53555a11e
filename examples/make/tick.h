/* tick.c: timer 0 counts ticks at interrupt level. */
void tick_start(void);
extern volatile unsigned char ticks;
extern volatile bit ticked;
