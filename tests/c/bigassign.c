/* A structure of 300 bytes assigned, and an automatic array of 300 bytes
   initialised: each copied whole, where a count of one byte moved 44. */
struct S { unsigned char b[300]; };
struct S s1, s2;
volatile unsigned char k = 0, r_copy, r_init;
#define R10(n) (n)*7+1, (n+1)*7+1, (n+2)*7+1, (n+3)*7+1, (n+4)*7+1, \
               (n+5)*7+1, (n+6)*7+1, (n+7)*7+1, (n+8)*7+1, (n+9)*7+1
static void init_local(void) {
    unsigned char a[300] = { R10(0), R10(10), R10(20), R10(30), R10(40), R10(50),
        R10(60), R10(70), R10(80), R10(90), R10(100), R10(110), R10(120), R10(130),
        R10(140), R10(150), R10(160), R10(170), R10(180), R10(190), R10(200), R10(210),
        R10(220), R10(230), R10(240), R10(250), R10(260), R10(270), R10(280), R10(290) };
    r_init = a[k + 299];
}
void main(void) {
    unsigned int i;
    init_local();
    for (i = 0; i < 300; i++) s1.b[i] = (unsigned char)(i * 7 + 1);
    s2 = s1;
    r_copy = s2.b[k + 299];
    for (;;) continue;
}
