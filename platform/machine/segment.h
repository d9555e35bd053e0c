// SPDX-License-Identifier: GPL-3.0-or-later
// The running screen's graphics block in the shared segment (posix/screen.cpp,
// win32/screen.cpp), what the DOS services and the exit work ask of it.
#pragma once

struct gfx_block;

// Removes the shared-memory name only; async-signal-safe.
void screen_unlink_name(void);
// After another process had our segment (the displayer's run): when it no
// longer backs the whole block, the screen moves to private memory at the
// same address, keeping what can still be read, the name is removed and the
// environment tells later displayers there is no segment.
void screen_check_segment(void);
// From the SIGBUS handler: a fault at addr inside the mapping of a segment
// that shrank is mended by putting private memory under it (true: the access
// is retried); false for any other fault. Async-signal-safe.
bool screen_fix_fault(const void *addr);
// Gives the exit work the segment's steps (release, name, fault): called
// by screen_init and screen_attach_shm, before they map anything.
void screen_segment_exit_steps(void);
