// The reader of ngspice's traces under any bytes: it accepts only what it
// promises (a header naming the vectors, equal rows of finite numbers, rising
// times) and the pulse measures on what it accepts stay finite and in range.
#include "waves.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace korvant::sim;
    const QStringList vectors{QStringLiteral("v(c1)"), QStringLiteral("v(c2)")};
    QString error;
    const auto w = parseWaves(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), vectors, &error);
    if (!w) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (w->time.size() < 2 || w->values.size() != 2)
        std::abort();
    for (qsizetype i = 0; i < w->time.size(); ++i) {
        if (!std::isfinite(w->time[i]) || (i > 0 && !(w->time[i] > w->time[i - 1])))
            std::abort();
        for (const QList<double> &v : w->values)
            if (v.size() != w->time.size() || !std::isfinite(v[i]))
                std::abort();
    }
    const Pulses p = pulses(w->time, w->values[0], w->time[w->time.size() / 2]);
    if (p.riseTime < 0 || p.fallTime < 0 || p.high < p.low)
        std::abort();
    for (double t : p.rises)
        if (!(t >= w->time.first() && t <= w->time.last()))
            std::abort();
    return 0;
}
