// The narrow seam between the emulated machine and whatever shows it.
#pragma once
#include <cstdint>

struct frontend {
    const char *name;              // value of MORVENTA_VIDEO that selects it
    int (*open)(void);             // graphics start: grOk or a negative graph error code
    void (*close)(void);           // graphics end (closegraph)
    int (*read_key)(void);         // next key byte 0..255, blocking; -1 at end of input
    void (*text_input)(bool on);   // a line field starts or stops reading
    void (*changed)(void);         // the screen changed: show it before the next key
    void (*at_exit)(bool graphics_open);  // process end: restore the host, show text left on screen
};

extern const frontend headless_frontend;
void frontend_register_window(const frontend *fe);  // done by the programs that show windows
const frontend *active_frontend(void);              // chosen by MORVENTA_VIDEO; never null
void screen_changed(void);                          // tells the active frontend
