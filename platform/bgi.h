// The display calls of the program: graphics start and end, the palette
// registers, boxes and rectangle images, over the emulated screen.
#pragma once

constexpr int DETECT = 0;       // initgraph: detect the display
constexpr int SOLID_FILL = 1;   // setfillstyle pattern
constexpr int COPY_PUT = 0;     // putimage: replace the pixels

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

// Drawing colour d is shown through palette register slot_map[d].
void setrgbpalette(int colour, int red, int green, int blue);
int getcolor(void);
void setcolor(int colour);
void setfillstyle(int pattern, int colour);
void fillpoly(int numpoints, const int *points);  // points: x0, y0, x1, y1, ...
void drawpoly(int numpoints, const int *points);

// Image form: 16-bit width - 1, 16-bit height - 1, 16-bit 0, then per pixel
// row four bit planes of (w + 7) / 8 bytes each.
unsigned imagesize(int x1, int y1, int x2, int y2);
void getimage(int x1, int y1, int x2, int y2, void *image);
void putimage(int x, int y, const void *image, int op);
