#pragma once
#include <cstdio>
#include <ctime>
/* Prints to stderr the monotonic and thread CPU times, in nanoseconds, followed by a label. */
inline void TP(const char* what) { timespec t{}, c{}; clock_gettime(CLOCK_MONOTONIC, &t); clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c); std::fprintf(stderr, "TP %lld %lld %s\n", (long long)t.tv_sec*1000000000LL+t.tv_nsec, (long long)c.tv_sec*1000000000LL+c.tv_nsec, what); }
