/* For bench/muse-idle-cost only: MusE needs a timer device (/dev/rtc or
 * ALSA's) that containers and CI machines lack. Preloaded into MusE, this
 * answers an open of /dev/rtc with a timerfd that ticks at the rate MusE
 * sets through the RTC ioctls, which is all its timer uses. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/rtc.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

static int rtcFd = -1;
static unsigned long rtcRate = 64;
static int rtcOn = 0;

/* Sets the timer from rtcOn and rtcRate together. While ticking is off the spec stays all zero,
   which disarms a timerfd. */
static void arm(void)
{
    struct itimerspec spec;
    memset(&spec, 0, sizeof spec);
    if (rtcOn && rtcRate > 0) {
        /* The period in nanoseconds: the initial rate of 64 gives 15625000. */
        spec.it_interval.tv_nsec = (long)(1000000000UL / rtcRate);
        /* A zero it_value would disarm the timer whatever the interval, so the first tick comes
           after one full period. */
        spec.it_value = spec.it_interval;
    }
    timerfd_settime(rtcFd, 0, &spec, NULL);
}

static int openRtc(const char* path)
{
    /* -2 means "not ours". It differs from -1 so that a failed timerfd_create still reaches the
       caller as a failed open. */
    if (!path || strcmp(path, "/dev/rtc") != 0)
        return -2;
    /* The new timer is silent until RTC_PIE_ON arms it. */
    rtcFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    return rtcFd;
}

/* RTLD_NEXT finds the definition after this library's own, which a plain call by name would reach
   again. */
#define OPEN_WRAPPER(name, ...)                                                    \
    int name(const char* path, int flags, ...)                                     \
    {                                                                              \
        static int (*real)(const char*, int, ...) = NULL;                          \
        if (!real)                                                                 \
            real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #name);        \
        int fd = openRtc(path);                                                    \
        if (fd != -2)                                                              \
            return fd;                                                             \
        va_list args;                                                              \
        va_start(args, flags);                                                     \
        int mode = va_arg(args, int);                                              \
        va_end(args);                                                              \
        return real(path, flags, mode);                                            \
    }

/* Programs built for large files call open64 instead of open, so both names are wrapped. */
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real)(int, unsigned long, ...) = NULL;
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    /* Without the test for negative values, a call on -1 before any open would match rtcFd and
       wrongly succeed. */
    if (fd < 0 || fd != rtcFd)
        return real(fd, request, argument);
    switch (request) {
    /* The rate comes as the argument's value itself, while RTC_IRQP_READ gets a pointer to fill.
       Set while ticking is off, it is only remembered. */
    case RTC_IRQP_SET: rtcRate = (unsigned long)argument; arm(); return 0;
    case RTC_IRQP_READ: *(unsigned long*)argument = rtcRate; return 0;
    case RTC_PIE_ON: rtcOn = 1; arm(); return 0;
    case RTC_PIE_OFF: rtcOn = 0; arm(); return 0;
    default: return 0;
    }
}
