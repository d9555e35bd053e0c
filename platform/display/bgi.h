// SPDX-License-Identifier: GPL-3.0-or-later
// The display calls of the program: graphics start and end, the palette
// registers, boxes and rectangle images, over the emulated screen.
#pragma once
#include "platform/machine/wiring.h"

constexpr int DETECT = 0;       // initgraph: detect the display
constexpr int EMPTY_FILL = 0;   // setfillstyle pattern: the background colour (0)
constexpr int SOLID_FILL = 1;   // setfillstyle pattern
constexpr int COPY_PUT = 0;     // putimage: replace the pixels
constexpr int XOR_PUT = 1;      // putimage: pixel ^= image
constexpr int OR_PUT = 2;
constexpr int AND_PUT = 3;
constexpr int NOT_PUT = 4;      // putimage: the image's complement
constexpr unsigned IMAGE_SIZE_TOO_BIG = 0xffff;  // imagesize of a rectangle whose image is 64 KiB or more
constexpr unsigned PUTIMAGE_MAX_BYTES = 16000;   // putimage draws nothing for a head asking more
constexpr unsigned IMAGE_HEAD_SIZE = 6;        // width - 1, height - 1 and 0, 16-bit words

enum graph_errors {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grInvalidMode = -10,
    grError = -11,
};

struct bgi_driver {  // a display driver linked into the program
    const char *name;
};
extern const bgi_driver PC98_DRIVER;

int registerbgidriver(const bgi_driver *driver);  // driver number, negative on failure
void initgraph(int *driver, int *mode, const char *path);
int graphresult(void);  // result of the last initgraph, then grOk
const char *grapherrormsg(int code);
void closegraph(void);

constexpr int DISPLAY_COLOURS = 16;    // drawing colours 0..15, one palette register each
constexpr int DISPLAY_LEVEL_MAX = 15;  // setrgbpalette's levels: 0..15, others limited to them

// Drawing colour d paints and sets palette register display_register(d).
constexpr int display_register(int d) { return colour_register(d); }
void setrgbpalette(int colour, int red, int green, int blue);
int getcolor(void);
void setcolor(int colour);
void setfillstyle(int pattern, int colour);
void fillpoly(int numpoints, const int *points);  // points: x0, y0, x1, y1, ...
void drawpoly(int numpoints, const int *points);

// Image form: 16-bit width - 1, 16-bit height - 1, 16-bit 0 (little-endian),
// then per pixel row four bit planes of (w + 7) / 8 bytes each, the plane of
// register bit 0 first, bit 7 of each byte the leftmost pixel. Pixels off
// the screen read as 0 and are not drawn.
unsigned imagesize(int x1, int y1, int x2, int y2);          // IMAGE_SIZE_TOO_BIG when it does not fit 16 bits
void getimage(int x1, int y1, int x2, int y2, void *image);  // writes imagesize bytes; nothing when too big
void putimage(int x, int y, const void *image, int op);      // reads at most imagesize(w, h) <= PUTIMAGE_MAX_BYTES
