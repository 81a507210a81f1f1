/* clock_shift: a preload library that moves this process's monotonic clocks forward
 * by a fixed amount, so that a program under test sees a tick count of our choosing,
 * for instance one just short of the 32-bit wrap.
 *
 *   GLIMWAX_CLOCK_SHIFT_MS=MILLISECONDS LD_PRELOAD=.../libglimwax_clock_shift.so PROGRAM
 *
 * The amount is read once, when the library is loaded. Every process that derives a
 * clock value from another's (a Wine server and its clients) must be given the same
 * amount. Only the monotonic clocks move: the calendar clock, and with it the
 * deadlines that processes compute from it, stays true. Without the variable, or
 * with one that is not a whole number, nothing changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

#define NANOSECONDS_PER_SECOND 1000000000LL

typedef int (*clock_function)(clockid_t, void*);

static int64_t shift_ns;

static void read_shift(void) __attribute__((constructor));
static void read_shift(void) {
    const char* text = getenv("GLIMWAX_CLOCK_SHIFT_MS");
    if (!text || !*text) return;
    char* end = NULL;
    errno = 0;
    const long long ms = strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') return;
    shift_ns = ms * 1000000LL;
}

static int is_shifted(clockid_t clock) {
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW ||
           clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_BOOTTIME;
}

/* Adds the shift to a time of whole seconds and nanoseconds, carrying between them. */
static void shift(int64_t* seconds, long* nanoseconds) {
    int64_t total_ns = *nanoseconds + shift_ns % NANOSECONDS_PER_SECOND;
    int64_t carry = total_ns / NANOSECONDS_PER_SECOND;
    total_ns %= NANOSECONDS_PER_SECOND;
    if (total_ns < 0) {
        total_ns += NANOSECONDS_PER_SECOND;
        carry -= 1;
    }
    *seconds += shift_ns / NANOSECONDS_PER_SECOND + carry;
    *nanoseconds = (long)total_ns;
}

static clock_function next(const char* name) {
    return (clock_function)dlsym(RTLD_NEXT, name);
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    static clock_function real;
    if (!real) real = next("clock_gettime");
    const int result = real(clock, now);
    if (result == 0 && shift_ns != 0 && is_shifted(clock)) {
        int64_t seconds = now->tv_sec;
        long nanoseconds = now->tv_nsec;
        shift(&seconds, &nanoseconds);
        now->tv_sec = (time_t)seconds;
        now->tv_nsec = nanoseconds;
    }
    return result;
}

#if defined(__i386__)
/* The C library's 64-bit time entry, which 32-bit programs built for times past 2038
 * call instead of clock_gettime. */
struct timespec64 {
    int64_t tv_sec;
    int32_t tv_nsec;
    int32_t padding;
};

int __clock_gettime64(clockid_t clock, struct timespec64* now) {
    static clock_function real;
    if (!real) real = next("__clock_gettime64");
    const int result = real(clock, now);
    if (result == 0 && shift_ns != 0 && is_shifted(clock)) {
        long nanoseconds = now->tv_nsec;
        shift(&now->tv_sec, &nanoseconds);
        now->tv_nsec = (int32_t)nanoseconds;
    }
    return result;
}
#endif
