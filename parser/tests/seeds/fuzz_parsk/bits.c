
# 1 "b.c"
bit flag;
unsigned long long v = 0x10000LL;
int a[3][2] = {{1,2},{3,4}};
void h(void) { if (flag) v = (v * 3) % 7 >> 1; }
