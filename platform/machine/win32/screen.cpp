// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated screen's graphics block on Windows: a named file mapping
// backed by the paging file (committed in full when it is made, and never
// shrunk by another process), shared with the displayer, or static memory
// when none can be had. The block in our own memory and the running screen
// are in ../screen.cpp.
#include "platform/machine/screen.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine/segment.h"
#include "platform/process/exit_work.h"
#include "platform/win32/wide.h"

namespace {

gfx_block &local_gfx = screen_private;  // the block when no shared memory is mapped
constexpr int SHM_NAME_SIZE = 64;
char shm_name[SHM_NAME_SIZE];       // our mapping's name, "" when none
gfx_block *mapped;                  // the view, null when none
HANDLE mapping;                     // the mapping object: it lives while a handle to it is open
bool owner;                         // we created it

}  // namespace

int screen_init(void) {
    screen_segment_exit_steps();
    if (mapped || pc98.gfx != &local_gfx) return 0;
    for (int attempt = 0; attempt < 8; attempt++) {
        // The name is in this session's namespace; the object goes with its
        // last handle, so nothing is left behind by a process that was killed.
        unsigned r = 0;
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        r = static_cast<unsigned>(t.QuadPart) ^ (GetTickCount() * 2654435761u) ^ (attempt * 40503u);
        char name[SHM_NAME_SIZE];
        snprintf(name, sizeof name, "Local\\morventa-%lu-%08x", GetCurrentProcessId(), r);
        std::wstring wname = utf8_to_wide(name);
        HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0,
                                      static_cast<DWORD>(sizeof(gfx_block)), wname.c_str());
        if (!h) break;
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(h);
            continue;
        }
        void *p = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(gfx_block));
        if (!p) {
            CloseHandle(h);
            break;
        }
        gfx_block *g = static_cast<gfx_block *>(p);
        memcpy(g, &local_gfx, sizeof(gfx_block));
        memcpy(shm_name, name, sizeof name);
        mapping = h;
        mapped = g;
        owner = true;
        pc98.gfx = g;
        setenv(GFX_SHM_ENV, shm_name, 1);
        platform_exit_hook();
        return 0;
    }
    // No shared memory: the empty name tells a child displayer that there is
    // no screen to draw into.
    setenv(GFX_SHM_ENV, "", 1);
    return 0;
}

int screen_attach_shm(const char *name) {
    screen_segment_exit_steps();
    if (!name || !*name || strlen(name) >= SHM_NAME_SIZE || mapped) return -1;
    std::wstring wname = utf8_to_wide(name);
    HANDLE h = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, wname.c_str());
    if (!h) return -1;
    void *p = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    MEMORY_BASIC_INFORMATION mi{};
    if (p && (VirtualQuery(p, &mi, sizeof mi) == 0 || mi.RegionSize < sizeof(gfx_block))) {
        UnmapViewOfFile(p);
        p = nullptr;
    }
    if (!p) {
        CloseHandle(h);
        return -1;
    }
    gfx_block *g = static_cast<gfx_block *>(p);
    if (g->magic != GFX_MAGIC || g->version != GFX_VERSION || g->width != SCREEN_W ||
        g->height != SCREEN_H) {
        UnmapViewOfFile(p);
        CloseHandle(h);
        return -1;
    }
    snprintf(shm_name, sizeof shm_name, "%s", name);
    mapping = h;
    mapped = g;
    owner = false;
    pc98.gfx = g;
    return 0;
}

// The mapping cannot shrink under us, and its name goes with its last handle.
void screen_unlink_name(void) {}
void screen_check_segment(void) {}
bool screen_fix_fault(const void *) { return false; }

void screen_release(void) {
    if (mapped) {
        // Nothing composes from the block after this: gfx is ours again.
        pc98.gfx = &local_gfx;
        UnmapViewOfFile(mapped);
        mapped = nullptr;
    }
    if (mapping) {
        CloseHandle(mapping);
        mapping = nullptr;
    }
    if (owner) {
        const char *env = getenv(GFX_SHM_ENV);
        if (env && strcmp(env, shm_name) == 0) unsetenv(GFX_SHM_ENV);
    }
    owner = false;
    shm_name[0] = 0;
}

const char *screen_shm_name(void) { return shm_name; }
