#pragma once

#include <QVector>

#include <algorithm>

// The median of a benchmark's timings; 0 for none.
inline double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}
