// The program frame: settings, options, graphics start, usage and the run.
#pragma once
#include <cstdint>

constexpr int NAME_SIZE = 80;          // name buffers: at most 79 bytes and a NUL
constexpr int ARG_BUF_SIZE = 151;      // "%1.150s" of an argument
constexpr char VERSION_TEXT[] = "Ver2.03";
constexpr int NORMAL_END_STATUS = 0;  // exit status after the teardown

extern char zq_name[NAME_SIZE];   // picture file
extern char out_name[NAME_SIZE];  // script file
extern int16_t channel_count;     // channels: rests per frame, or the sync channel
extern int16_t sync_mode;         // 0 plain form, 1 synchronised form

void init_graphics(void);
void show_usage(void);
void read_options(int argc, char **argv);  // may end the program
int morventa_main(int argc, char **argv);  // argv already in Shift-JIS
