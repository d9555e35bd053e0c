// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX signal handling as far as Windows has it, for the Windows build: the
// C runtime's own signals (SIGINT from Ctrl-C, SIGBREAK, SIGTERM, SIGABRT
// and the faults) through signal(); the POSIX-only ones are numbers Windows
// never delivers, so that a handler for them is kept and never runs.
#pragma once
#include_next <signal.h>
#include <sys/types.h>

typedef _sigset_t sigset_t;

#define SIGHUP 1
#define SIGQUIT 3
#define SIGBUS 7
#define SIGKILL 9
#define SIGUSR1 10
#define SIGUSR2 12
#define SIGPIPE 13
#define SIGALRM 14
#define SIGCHLD 17
#define SIGXCPU 24
#define SIGXFSZ 25
#define SIGVTALRM 26
#define SIGPROF 27
#define MV_NSIG 32

#define SA_SIGINFO 4
#define SA_RESTART 0x10000000
#define SA_ONSTACK 0x08000000
#define SIG_BLOCK 0
#define SIG_UNBLOCK 1
#define SIG_SETMASK 2

typedef struct {
    int si_signo, si_code;
    void *si_addr;
} siginfo_t;

struct sigaction {
    void (*sa_handler)(int);
    void (*sa_sigaction)(int, siginfo_t *, void *);
    sigset_t sa_mask;
    int sa_flags;
};

#ifdef __cplusplus
extern "C" {
#endif
int sigaction(int sig, const struct sigaction *act, struct sigaction *old);
int sigemptyset(sigset_t *set);
int sigfillset(sigset_t *set);
int sigaddset(sigset_t *set, int sig);
int sigdelset(sigset_t *set, int sig);
int sigismember(const sigset_t *set, int sig);
// No signal is held on Windows: a mask changes nothing.
int sigprocmask(int how, const sigset_t *set, sigset_t *old);
#ifdef __cplusplus
}
#endif
