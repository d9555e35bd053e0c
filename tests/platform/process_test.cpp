// SPDX-License-Identifier: GPL-3.0-or-later
// Process-wide behaviour, each case in a child process of its own: the
// graphics start and its failure (terminal mode), the key sources, the end
// of the key input, the dumps and the text left on the terminal at exit,
// signals, the shared-memory screen and the standard descriptors.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/dos/start.h"
#include "platform/process/platform.h"
#include "platform/machine/segment.h"
#include "platform/process/exit_work.h"
#include "platform/machine/screen.h"
#include "support/test_support.h"
#include "platform/machine/key_queue.h"

namespace {

// In a child: a failed check ends it with status 90 and the check's text.
#define CHILD_CHECK(cond)                                             \
    do {                                                              \
        if (!(cond)) {                                                \
            fprintf(stderr, "check failed: %s\n", #cond);             \
            exit(90);                                                 \
        }                                                             \
    } while (0)

bool shm_exists(const std::string &name) { return !name.empty() && file_exists("/dev/shm" + name); }

void start_headless(void) {
    setenv("MORVENTA_VIDEO", "headless", 1);
    dos_start();
    CHILD_CHECK(registerbgidriver(&PC98_DRIVER) >= 0);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    CHILD_CHECK(graphresult() == grOk);
}

TEST(GraphicsStart, HeadlessStartsOnSharedMemoryAndCloses) {
    std::string dir = make_temp_dir("a1-start");
    child_result r = run_child([&] {
        setenv("MORVENTA_VIDEO", "headless", 1);
        dos_start();
        CHILD_CHECK(registerbgidriver(nullptr) < 0);
        CHILD_CHECK(registerbgidriver(&PC98_DRIVER) >= 0);
        int driver = DETECT, mode = -1;
        initgraph(&driver, &mode, "");
        CHILD_CHECK(graphresult() == grOk);
        CHILD_CHECK(graphresult() == grOk);
        const char *name = screen_shm_name();
        CHILD_CHECK(name[0] == '/');
        CHILD_CHECK(getenv(GFX_SHM_ENV) && strcmp(getenv(GFX_SHM_ENV), name) == 0);
        CHILD_CHECK(file_exists(std::string("/dev/shm") + name));
        CHILD_CHECK(pc98.gfx->magic == GFX_MAGIC && pc98.gfx->width == SCREEN_W && pc98.gfx->height == SCREEN_H);
        write_file(dir + "/shm", name);
        closegraph();
        screen_release();
        CHILD_CHECK(!file_exists(std::string("/dev/shm") + read_file(dir + "/shm")));
        CHILD_CHECK(getenv(GFX_SHM_ENV) == nullptr);
        screen_release();  // twice is harmless
        pc98.gfx->pixels[0][0] = 1;  // the block stays usable in our own memory
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // graphics closed: no text left for the terminal
    EXPECT_FALSE(shm_exists(read_file(dir + "/shm")));
}

TEST(GraphicsStart, OtherVideoFailsIntoTerminalMode) {
    // The program's failure path: message, prompt, one key from the
    // terminal (here a pipe), then the end of that input returns -1.
    child_result r = run_child(
        [] {
            setenv("MORVENTA_VIDEO", "nothing-here", 1);
            dos_start();
            int driver = DETECT, mode = 0;
            initgraph(&driver, &mode, "");
            int code = graphresult();
            CHILD_CHECK(code == grNotDetected);
            CHILD_CHECK(graphresult() == grOk);
            CHILD_CHECK(strcmp(grapherrormsg(code), "Graphics hardware not detected") == 0);
            conio_printf("Graphics error: %s\n", grapherrormsg(code));
            conio_printf("%c[33m", 27);  // escape sequences are dropped
            conio_write("\x81", 1);       // a pair split across writes
            conio_write("\xa0", 1);
            conio_printf("Press any key to halt:");
            CHILD_CHECK(getch() == 'q');
            conio_printf("ab\rc\r");  // a lone CR stays, and reaches the terminal before a key
            CHILD_CHECK(getch() == -1);
            CHILD_CHECK(getch() == -1);
            exit(1);
        },
        "q");
    EXPECT_EQ(r.status, 1) << r.err;
    // The host's line ends: CR LF goes out as LF.
    EXPECT_EQ(r.out, "Graphics error: Graphics hardware not detected\n\xe2\x96\xa1Press any key to halt:ab\rc\r");
    // Before the first key, one line on what to do.
    EXPECT_EQ(r.err, std::string(program_invocation_short_name) +
                         ": \u30a6\u30a3\u30f3\u30c9\u30a6\u3092\u958b\u304f\u753b\u9762\u304c\u3042\u308a\u307e\u305b\u3093"
                         "\u3002DISPLAY \u3092\u8a2d\u5b9a\u3059\u308b\u304b\u3001MORVENTA_VIDEO=headless "
                         "\u3067\u5b9f\u884c\u3057\u3066\u304f\u3060\u3055\u3044\n");
}

TEST(GraphicsStart, ErrorTextsAreDistinctAndNeverNull) {
    const int codes[] = {grOk, grNoInitGraph, grNotDetected, grFileNotFound, grInvalidDriver,
                         grNoLoadMem, grInvalidMode, grError, -77, 5};
    std::set<std::string> seen;
    for (int c : codes) {
        const char *m = grapherrormsg(c);
        ASSERT_NE(m, nullptr);
        EXPECT_GT(strlen(m), 0u);
        if (c != -77 && c != 5) {
            EXPECT_TRUE(seen.insert(m).second) << m;
        }
    }
}

TEST(Keys, QueueFirstThenStandardInputThenEndOfInputStatus3) {
    std::string dir = make_temp_dir("a1-keys");
    child_result r = run_child(
        [&] {
            setenv("MORVENTA_SCREENSHOT", (dir + "/shot.png").c_str(), 1);
            setenv("MORVENTA_TEXT_DUMP", (dir + "/text.txt").c_str(), 1);
            setenv("MORVENTA_CONSOLE_LOG", (dir + "/console.log").c_str(), 1);
            start_headless();
            write_file(dir + "/shm", screen_shm_name());
            conio_printf("abc\n");
            conio_write("\x81\xa0", 2);
            conio_printf("%c[5;3H%c[33mz", 27, 27);
            const unsigned char pushed[] = {'a', 0xff};
            key_queue_push(pushed, 2);
            CHILD_CHECK(getch() == 'a');
            CHILD_CHECK(getch() == 0xff);
            CHILD_CHECK(getch() == 'k');
            CHILD_CHECK(getch() == 0);
            CHILD_CHECK(getch() == 0x83);
            getch();  // the input has ended: the process ends here
            fprintf(stderr, "getch returned at the end of input\n");
        },
        std::string("k\0\x83", 3));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "morventa: key input ended\n");
    EXPECT_EQ(read_file(dir + "/console.log"), "abc\r\n\x81\xa0\x1b[5;3H\x1b[33mz");
    std::string text = read_file(dir + "/text.txt");
    EXPECT_EQ(text, "abc\n\xe2\x96\xa1\n\n\n  z\n" + std::string(20, '\n'));
    // Graphics still open at the end: the non-empty rows go to the terminal.
    EXPECT_EQ(r.out, "abc\n\xe2\x96\xa1\n  z\n");
    EXPECT_EQ(read_file(dir + "/shot.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_FALSE(shm_exists(read_file(dir + "/shm")));
}

TEST(Exit, TextRowsGoToTheTerminalOnlyWhenGraphicsOpenOrNeverStarted) {
    child_result never = run_child([] {
        dos_start();
        conio_printf("hello\n\nworld");
    });
    EXPECT_EQ(never.status, 0);
    EXPECT_EQ(never.out, "hello\nworld\n");

    child_result open = run_child([] {
        start_headless();
        conio_printf("%c*left%c[25;1Hon screen", 27, 27);
        exit(0);
    });
    EXPECT_EQ(open.status, 0);
    EXPECT_EQ(open.out, "left\non screen\n");

    child_result closed = run_child([] {
        start_headless();
        conio_printf("bye");
        closegraph();
    });
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.out, "");
}

TEST(Exit, DumpsAreWrittenEvenWhenEmptyAndCanBeWrittenEarly) {
    std::string dir = make_temp_dir("a1-dumps");
    child_result r = run_child([&] {
        setenv("MORVENTA_TEXT_DUMP", (dir + "/text.txt").c_str(), 1);
        setenv("MORVENTA_CONSOLE_LOG", (dir + "/console.log").c_str(), 1);
        dos_start();
        dos_write_dumps();
        CHILD_CHECK(read_file(dir + "/console.log").empty());
        CHILD_CHECK(read_file(dir + "/text.txt") == std::string(25, '\n'));
        conio_printf("one");
        dos_write_dumps();
        conio_printf("two");
        dos_write_dumps();
        CHILD_CHECK(read_file(dir + "/console.log") == "onetwo");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/console.log"), "onetwo");
    EXPECT_EQ(read_file(dir + "/text.txt"), "onetwo\n" + std::string(24, '\n'));
}

TEST(Exit, ConsoleLogKeepsEveryByteOfALongRun) {
    std::string dir = make_temp_dir("a1-log");
    child_result r = run_child([&] {
        setenv("MORVENTA_CONSOLE_LOG", (dir + "/console.log").c_str(), 1);
        dos_start();
        std::string chunk;
        for (int i = 0; i < 256; i++) chunk += static_cast<char>(i);
        for (int i = 0; i < 40000; i++) conio_write(chunk.data(), chunk.size());  // > 10 MB after LF -> CR LF
    });
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = read_file(dir + "/console.log");
    std::string chunk;
    for (int i = 0; i < 256; i++) {
        if (i == '\n') chunk += '\r';
        chunk += static_cast<char>(i);
    }
    ASSERT_EQ(log.size(), chunk.size() * 40000);
    EXPECT_EQ(log.substr(log.size() - chunk.size()), chunk);
    EXPECT_EQ(log.substr(0, chunk.size()), chunk);
}

TEST(Exit, UnwritableDumpGivesOneLineAndTheOthersStillWork) {
    std::string dir = make_temp_dir("a1-bad");
    child_result r = run_child([&] {
        setenv("MORVENTA_TEXT_DUMP", (dir + "/no/such/dir/text.txt").c_str(), 1);
        setenv("MORVENTA_CONSOLE_LOG", (dir + "/console.log").c_str(), 1);
        dos_start();
        conio_printf("x");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "morventa: cannot write " + dir + "/no/such/dir/text.txt\n");
    EXPECT_EQ(read_file(dir + "/console.log"), "x");
}

TEST(Signals, TerminationDuringAKeyWaitWritesTheDumpsAndRemovesTheScreen) {
    std::string dir = make_temp_dir("a1-sig");
    child_result r = run_child([&] {
        setenv("MORVENTA_TEXT_DUMP", (dir + "/text.txt").c_str(), 1);
        start_headless();
        write_file(dir + "/shm", screen_shm_name());
        int p[2];
        CHILD_CHECK(pipe(p) == 0);
        dup2(p[0], 0);  // an input that never ends: the key wait blocks
        std::thread([] {
            sigset_t s;
            sigemptyset(&s);
            sigaddset(&s, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &s, nullptr);  // the main thread takes it
            while (!key_wait_active) sched_yield();   // sent once the main thread waits for a key
            kill(getpid(), SIGTERM);
        }).detach();
        conio_printf("waiting");
        getch();
    });
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_EQ(read_file(dir + "/text.txt"), "waiting\n" + std::string(24, '\n'));
    EXPECT_EQ(r.out, "waiting\n");
    EXPECT_FALSE(shm_exists(read_file(dir + "/shm")));
}

TEST(Signals, CrashRemovesTheScreenAndKeepsTheConsoleLog) {
    std::string dir = make_temp_dir("a1-crash");
    child_result r = run_child([&] {
        struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        setenv("MORVENTA_CONSOLE_LOG", (dir + "/console.log").c_str(), 1);
        start_headless();
        write_file(dir + "/shm", screen_shm_name());
        conio_printf("before the fault");
        raise(SIGSEGV);
    });
    EXPECT_EQ(r.status, 128 + SIGSEGV);
    EXPECT_EQ(read_file(dir + "/console.log"), "before the fault");
    EXPECT_FALSE(shm_exists(read_file(dir + "/shm")));
}

TEST(SharedScreen, EveryCreatorRemovesItsSegmentAtExitButNotAForkedCopy) {
    std::string dir = make_temp_dir("a1-own");
    child_result r = run_child([&] {
        screen_init();  // no dos_start: a test program or a tool
        write_file(dir + "/shm", screen_shm_name());
        child_result copy = run_child([] {});  // a fork of this process ends
        CHILD_CHECK(copy.status == 0);
        CHILD_CHECK(file_exists("/dev/shm" + read_file(dir + "/shm")));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(shm_exists(read_file(dir + "/shm")));
}

TEST(SharedScreen, AStartRemovesSegmentsLeftByEndedProcessesOnly) {
    // A number above the highest process number: no process has it, nor
    // can one get it while the test runs (an ended child's could be reused).
    long pid_max = std::atol(read_file("/proc/sys/kernel/pid_max").c_str());
    ASSERT_GT(pid_max, 0);
    long gone = pid_max + 1;
    std::string stale = "/morventa-" + std::to_string(gone) + "-0badf00d";
    std::string live = "/morventa-" + std::to_string(getpid()) + "-0badf00d";
    std::string other = "/morventa-" + std::to_string(gone) + "-notours";
    for (const std::string &n : {stale, live, other}) {
        int fd = shm_open(n.c_str(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0) << n;
        close(fd);
    }
    child_result r = run_child([] { screen_init(); });
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(shm_exists(stale));
    EXPECT_TRUE(shm_exists(live));
    EXPECT_TRUE(shm_exists(other));
    shm_unlink(live.c_str());
    shm_unlink(other.c_str());
    shm_unlink(stale.c_str());
}

TEST(SharedScreen, AChildAttachesToTheRunningScreen) {
    // The owner runs until the test ends its input: a start elsewhere
    // meanwhile leaves its segment alone.
    child_spec spec;
    spec.body = [] {
        screen_init();
        pc98.gfx->pixels[5][7] = 11;
        pc98.gfx->regs[3][1] = 9;
        const char *n = screen_shm_name();
        ssize_t w = write(1, n, strlen(n) + 1);
        char c;
        while (read(0, &c, 1) > 0) {}
        exit(w > 0 ? 0 : 1);  // the exit hooks remove the segment
    };
    child_run owner = start_child(spec);
    // The name, ended by its NUL, or the owner's end.
    while (owner.result.out.find('\0') == std::string::npos && !child_ended(owner)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string name = owner.result.out.substr(0, owner.result.out.find('\0'));
    EXPECT_TRUE(shm_exists(name));
    EXPECT_EQ(screen_attach_shm("/morventa-no-such-segment"), -1);
    EXPECT_EQ(screen_attach_shm(name.c_str()), 0);
    EXPECT_EQ(pc98.gfx->pixels[5][7], 11);
    EXPECT_EQ(pc98.gfx->regs[3][1], 9);
    pc98.gfx->magic = 0;  // a block that is not ours any more is refused
    screen_release();
    EXPECT_TRUE(shm_exists(name));  // an attached process leaves the name alone
    EXPECT_EQ(screen_attach_shm(name.c_str()), -1);
    pc98.gfx->magic = GFX_MAGIC;
    EXPECT_EQ(finish_child(owner).status, 0);
    EXPECT_FALSE(shm_exists(name));  // its owner removed it at its end
}

TEST(SharedScreen, ASegmentCutShortMovesToPrivateMemoryKeepingWhatItStillHeld) {
    child_result r = run_child([] {
        start_headless();
        std::string name = screen_shm_name();
        CHILD_CHECK(name[0] == '/');
        gfx_block *before = pc98.gfx;
        pc98.gfx->pixels[0][0] = 5;
        pc98.gfx->regs[2][0] = 12;
        pc98.gfx->pixels[SCREEN_H - 1][SCREEN_W - 1] = 7;
        // Another process cuts the segment to 100 000 bytes: rows 0 to
        // about 156 are still backed, the last rows are not.
        CHILD_CHECK(truncate(("/dev/shm" + name).c_str(), 100000) == 0);
        screen_check_segment();
        CHILD_CHECK(pc98.gfx == before);  // the same address, now private memory
        CHILD_CHECK(pc98.gfx->pixels[0][0] == 5 && pc98.gfx->regs[2][0] == 12);
        pc98.gfx->pixels[SCREEN_H - 1][SCREEN_W - 1] = 3;  // no SIGBUS
        CHILD_CHECK(!file_exists("/dev/shm" + name));
        CHILD_CHECK(getenv(GFX_SHM_ENV) && *getenv(GFX_SHM_ENV) == 0);  // a displayer is told: none
        CHILD_CHECK(screen_shm_name()[0] == 0);
    });
    EXPECT_EQ(r.status, 0) << r.err;

    // Cut while nothing looks: the first touch of a lost page is mended in
    // the SIGBUS handler, and the touch goes on.
    r = run_child([] {
        start_headless();
        std::string name = screen_shm_name();
        pc98.gfx->pixels[0][1] = 6;
        CHILD_CHECK(truncate(("/dev/shm" + name).c_str(), 4096) == 0);
        pc98.gfx->pixels[SCREEN_H - 1][0] = 9;
        CHILD_CHECK(pc98.gfx->pixels[SCREEN_H - 1][0] == 9 && pc98.gfx->pixels[0][1] == 6);
        screen_check_segment();
        CHILD_CHECK(!file_exists("/dev/shm" + name));
        CHILD_CHECK(getenv(GFX_SHM_ENV) && *getenv(GFX_SHM_ENV) == 0);
    });
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullBeforeAnyFile) {
    std::string dir = make_temp_dir("a1-fds");
    child_result r = run_child([&] {
        close(0);
        close(2);
        keep_std_fds_open();
        int fd = open((dir + "/file").c_str(), O_WRONLY | O_CREAT, 0644);
        CHILD_CHECK(fd > 2);
        CHILD_CHECK(fcntl(0, F_GETFD) != -1 && fcntl(2, F_GETFD) != -1);
        char c;
        CHILD_CHECK(read(0, &c, 1) == 0);  // /dev/null: at once the end
        CHILD_CHECK(write(2, "x", 1) == 1);
        CHILD_CHECK(write(1, "out", 3) == 3);  // an open one is left as it was
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "out");
}

}  // namespace
