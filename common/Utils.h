// Small utilities of every component: sleep, elapsed-time test, detached threads, bounded copy.
#pragma once

#include <pthread.h>
#include <sys/time.h>

// Sleeps ms milliseconds; a signal does not shorten the sleep.
void msleep(int ms);

// 1 when now - then, in whole milliseconds, is greater than ms. Times are folded into 32-bit
// millisecond counts that wrap, so differences below 2^31 ms are right across the wrap.
int isTimeElapsed(const struct timeval *now, const struct timeval *then, int ms);

// Time stamp on the monotonic clock: internal timing must not jump when the clock is set from a camera.
void getMonotonicTime(struct timeval *tv);

// Starts fn(arg) as a detached thread; 0, or the failing call's non-zero result.
int createDetachedThread(pthread_t *out, void *arg, void *(*fn)(void *));

// Copies at most size-1 characters and always terminates; NULL for a NULL pointer or size below 1.
char *copyString(char *dst, const char *src, int size);
