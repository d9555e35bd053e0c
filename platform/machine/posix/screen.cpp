// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated screen's graphics block: in POSIX shared memory (or static
// memory when the host has none), shared with the displayer, and what keeps
// it valid when another process shrinks the segment. The block in our own
// memory and the running screen are in ../screen.cpp.
#include "platform/machine/screen.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/machine/segment.h"
#include "platform/process/exit_work.h"

namespace {

gfx_block &local_gfx = screen_private;  // the block when no shared memory is mapped
constexpr int SHM_NAME_SIZE = 64;
char shm_name[SHM_NAME_SIZE];       // our segment's name, "" when none
gfx_block *mapped;                  // the mapping, null when none
bool owner;                         // we created the segment (and remove its name)
pid_t owner_pid;                    // the process that created it: a forked copy leaves the name alone
int segment_fd = -1;                // our segment, kept open to see its size
volatile sig_atomic_t detached;     // the mapping now holds private memory, no longer the segment
bool detach_told;                   // the environment names no segment since the detach
std::atomic<long> fixing_thread;    // the thread moving the mapping to private memory, 0 when none

bool owns_name(void) { return owner && shm_name[0] && getpid() == owner_pid; }

// Removes the segments of our own earlier screens whose process is gone
// (ended by SIGKILL, which no handler sees), so that they do not pile up in
// the host's shared memory.
void sweep_stale_segments(void) {
    DIR *d = opendir("/dev/shm");
    if (!d) return;
    while (dirent *e = readdir(d)) {
        const char *n = e->d_name;
        if (strncmp(n, "morventa-", 9) != 0) continue;
        char *end = nullptr;
        long pid = strtol(n + 9, &end, 10);
        if (pid <= 0 || end == n + 9 || *end != '-' || strlen(end + 1) != 8 ||
            strspn(end + 1, "0123456789abcdef") != 8)
            continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != geteuid() ||
            !S_ISREG(st.st_mode))
            continue;
        size_t len = strlen(n);
        if (len + 2 > SHM_NAME_SIZE) continue;
        char name[SHM_NAME_SIZE];
        name[0] = '/';
        memcpy(name + 1, n, len + 1);
        shm_unlink(name);
    }
    closedir(d);
}

gfx_block *map_segment(int fd) {
    void *p = mmap(nullptr, sizeof(gfx_block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<gfx_block *>(p);
}

// Bytes of the block that our segment still backs: another process of the
// same user can shrink it, and a page past its end faults with SIGBUS.
size_t segment_backed(void) {
    struct stat st;
    if (segment_fd < 0 || fstat(segment_fd, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<size_t>(st.st_size) < sizeof(gfx_block) ? static_cast<size_t>(st.st_size)
                                                                 : sizeof(gfx_block);
}

// Puts private memory under the mapping, at the same address, holding the
// first backed bytes of the block (the rest as last copied to local_gfx).
// Only system calls and copies: this also runs in the SIGBUS handler.
bool move_to_private(size_t backed) {
    memcpy(&local_gfx, mapped, backed);  // a fault here lands in the nested case of screen_fix_fault
    void *p = mmap(mapped, sizeof(gfx_block), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (p == MAP_FAILED) return false;
    memcpy(mapped, &local_gfx, sizeof(gfx_block));
    detached = 1;
    return true;
}

long this_thread(void) { return static_cast<long>(syscall(SYS_gettid)); }

}  // namespace

int screen_init(void) {
    screen_segment_exit_steps();
    if (mapped || pc98.gfx != &local_gfx) return 0;
    sweep_stale_segments();
    for (int attempt = 0; attempt < 8; attempt++) {
        uint32_t r = 0;
        if (getrandom(&r, sizeof r, GRND_NONBLOCK) != sizeof r)
            r = static_cast<uint32_t>(time(nullptr)) ^ static_cast<uint32_t>(clock()) ^
                (static_cast<uint32_t>(attempt) * 2654435761u);
        char name[SHM_NAME_SIZE];
        snprintf(name, sizeof name, "/morventa-%ld-%08x", static_cast<long>(getpid()), r);
        int fd = shm_open(name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // Every page allocated now: a segment that only ftruncate sized
        // is sparse, and the first touch of a page that a full /dev/shm
        // cannot give kills the process with SIGBUS.
        gfx_block *g = nullptr;
        if (ftruncate(fd, sizeof(gfx_block)) == 0 && posix_fallocate(fd, 0, sizeof(gfx_block)) == 0)
            g = map_segment(fd);
        if (!g) {
            close(fd);
            shm_unlink(name);
            break;
        }
        segment_fd = fd;
        detached = 0;
        detach_told = false;
        memcpy(g, &local_gfx, sizeof(gfx_block));
        memcpy(shm_name, name, sizeof name);
        mapped = g;
        owner = true;
        owner_pid = getpid();
        pc98.gfx = g;
        setenv(GFX_SHM_ENV, shm_name, 1);
        // Every process that made a segment removes it at its end (in the
        // exit work), also one that never called dos_start.
        platform_exit_hook();
        return 0;
    }
    // No shared memory: the screen stays in our own memory. The empty name
    // tells a child displayer that there is no screen to draw into, so it
    // ends instead of opening a screen of its own.
    setenv(GFX_SHM_ENV, "", 1);
    return 0;
}

int screen_attach_shm(const char *name) {
    screen_segment_exit_steps();
    if (!name || !*name || strlen(name) >= SHM_NAME_SIZE || mapped) return -1;
    int fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct stat st;
    gfx_block *g = nullptr;
    if (fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(sizeof(gfx_block))) g = map_segment(fd);
    close(fd);
    if (!g) return -1;
    if (g->magic != GFX_MAGIC || g->version != GFX_VERSION || g->width != SCREEN_W ||
        g->height != SCREEN_H) {
        munmap(g, sizeof(gfx_block));
        return -1;
    }
    snprintf(shm_name, sizeof shm_name, "%s", name);
    mapped = g;
    owner = false;
    pc98.gfx = g;
    return 0;
}

void screen_unlink_name(void) {
    if (owns_name()) shm_unlink(shm_name);
}

void screen_check_segment(void) {
    if (!mapped || !owner) return;
    if (!detached) {
        size_t backed = segment_backed();
        if (backed < sizeof(gfx_block)) {
            long expected = 0;
            long me = this_thread();
            if (!fixing_thread.compare_exchange_strong(expected, me)) return;
            if (!detached && !move_to_private(backed)) {
                // No private memory at that address: the copy in local_gfx
                // becomes the screen.
                pc98.gfx = &local_gfx;
                munmap(mapped, sizeof(gfx_block));
                mapped = nullptr;
                detached = 1;
            }
            fixing_thread.store(0);
        }
    }
    if (detached && !detach_told) {
        // The segment is no screen any more: its name goes, and a displayer
        // started from now on is told there is none.
        detach_told = true;
        if (owns_name()) shm_unlink(shm_name);
        const char *env = getenv(GFX_SHM_ENV);
        if (env && strcmp(env, shm_name) == 0) setenv(GFX_SHM_ENV, "", 1);
        owner = false;
        shm_name[0] = 0;
    }
}

bool screen_fix_fault(const void *addr) {
    if (!mapped || detached) return false;
    const char *a = static_cast<const char *>(addr);
    const char *base = reinterpret_cast<const char *>(mapped);
    if (a < base || a >= base + sizeof(gfx_block)) return false;
    long me = this_thread();
    if (fixing_thread.load() == me) {
        // The copy out of the segment faulted: it shrank again meanwhile.
        // Private memory goes under it now; the copy goes on from there.
        return mmap(mapped, sizeof(gfx_block), PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
    }
    long expected = 0;
    while (!fixing_thread.compare_exchange_weak(expected, me)) {
        expected = 0;
        if (detached) return true;  // another thread has done it: the access is retried
        sched_yield();
    }
    bool fixed = detached || move_to_private(segment_backed());
    fixing_thread.store(0);
    return fixed;
}

void screen_release(void) {
    if (segment_fd >= 0 && !mapped) {
        // Detached without a mapping: only the name is left to remove.
        close(segment_fd);
        segment_fd = -1;
    }
    if (!mapped) {
        if (owns_name()) shm_unlink(shm_name);
        owner = false;
        shm_name[0] = 0;
        return;
    }
    screen_check_segment();
    // The exit work releases the block last: nothing composes from it after
    // this, so the picture is not kept. gfx points at our own memory again.
    if (mapped) {
        pc98.gfx = &local_gfx;
        munmap(mapped, sizeof(gfx_block));
        mapped = nullptr;
    }
    if (segment_fd >= 0) {
        close(segment_fd);
        segment_fd = -1;
    }
    if (owns_name()) {
        shm_unlink(shm_name);
        const char *env = getenv(GFX_SHM_ENV);
        if (env && strcmp(env, shm_name) == 0) unsetenv(GFX_SHM_ENV);
    }
    owner = false;
    shm_name[0] = 0;
}

const char *screen_shm_name(void) { return shm_name; }
