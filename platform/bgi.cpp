// The display calls over the emulated screen.
#include "platform/bgi.h"

// Gives the display interface bodies that touch no state: the drawing and palette calls return at
// once, graphresult answers grOk, grapherrormsg an empty text, and imagesize and getcolor answer
// 0.
const bgi_driver PC98_DRIVER = {"PC98"};
int registerbgidriver(const bgi_driver *) { return 0; }
void initgraph(int *, int *, const char *) {}
int graphresult(void) { return grOk; }
const char *grapherrormsg(int) { return ""; }
void closegraph(void) {}
void setrgbpalette(int, int, int, int) {}
int getcolor(void) { return 0; }
void setcolor(int) {}
void setfillstyle(int, int) {}
void fillpoly(int, const int *) {}
void drawpoly(int, const int *) {}
unsigned imagesize(int, int, int, int) { return 0; }
void getimage(int, int, int, int, void *) {}
void putimage(int, int, const void *, int) {}
