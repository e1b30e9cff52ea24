/*
 * Gives benchmark figures: the calling thread's CPU time in milliseconds, and the median of
 * samples, which is the upper middle one for even counts and 0 when empty.
 */
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <ctime>
#include <vector>

// Helpers of the benchmarks' figures.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
    return v[v.size() / 2];
}
