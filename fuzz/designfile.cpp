// The design-file reader under any bytes: a complete design or a clean refusal,
// never both, never a crash; a refusal's reason stays a short message whatever
// names the file holds. A design it accepts holds exactly its window's names in
// order, texts within their limits and finite stored values, and it writes back
// to bytes that read as the same design, bit for bit, and write again to the
// same bytes; results it cannot read are dropped with a short reason, and
// those it keeps stay within their limits. What the windows then do with it
// holds too: every box's text is a number or the one entry fault, under either
// separator; moved to the other separator, a number reads as the same number;
// every stored value displays.
#include "fuzz/design_schemas.h"

#include "core/numbers.h"

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <optional>
#include <cstdlib>

using namespace korvant::designfile;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

const QList<Schema> &schemas()
{
    static const QList<Schema> all = korvant::fuzz::designSchemas();
    return all;
}

// A box's text by number entry: its value, or none when entry refuses it.
std::optional<long double> entered(const QString &text, QChar separator)
{
    try {
        const long double v = korvant::parseNumber(text, separator).value();
        if (!std::isfinite(v))
            fail("number entry gave a value that is not finite");
        return v;
    } catch (const korvant::CalcError &e) {
        if (e.kind() != korvant::CalcError::Kind::InvalidText && e.kind() != korvant::CalcError::Kind::Overflow)
            fail("number entry failed with another fault");
        return std::nullopt;
    }
}

bool isNumber(const QString &text, QChar separator)
{
    return entered(text, separator).has_value();
}

// The texts of an accepted design as the windows use them.
void useLikeTheWindows(const Design &d)
{
    for (const auto &[name, text] : d.inputs)
        for (QChar separator : {QChar(u','), QChar(u'.')})
            entered(text, separator);
    for (const auto &[name, value] : d.stored)
        if (korvant::formatNumber(value, u',').isEmpty())
            fail("a stored value displays as nothing");
    for (QChar from : {QChar(u','), QChar(u'.')}) {
        Design moved = d;
        moved.decimal = from;
        const QChar to = from == u',' ? u'.' : u',';
        convertSeparator(moved, to, isNumber);
        for (qsizetype i = 0; i < d.inputs.size(); ++i) {
            const auto before = entered(d.inputs[i].second, from);
            if (before && entered(moved.inputs[i].second, to) != before)
                fail("a number reads differently under the other separator");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Read read = fromJson(bytes, schemas());
    if (!read.design) {
        if (read.error.isEmpty())
            fail("refused without a reason");
        if (read.error.size() > 400)
            fail("a reason too long for a message");
        return 0;
    }
    if (!read.error.isEmpty())
        fail("a design and a reason");
    for (const QString &why : read.dropped)
        if (why.isEmpty() || why.size() > 400)
            fail("a dropped result without a short reason");
    const Design &d = *read.design;
    // Kept results within their limits, each with the design it belongs to.
    const auto keptLines = [](const QStringList &lines) {
        return !lines.isEmpty() && lines.size() <= kMaxKeptLines
               && std::all_of(lines.begin(), lines.end(), [](const QString &l) { return l.size() <= kMaxKeptLineLength; });
    };
    if (d.simulation && (d.simulation->design.isEmpty() || !d.simulation->made.isValid() || !keptLines(d.simulation->lines)
                         || d.simulation->stresses.size() > kMaxStresses || d.simulation->rms.size() > kMaxStresses))
        fail("a kept simulation out of its limits");
    if (d.spread && (d.spread->design.isEmpty() || !d.spread->made.isValid() || !keptLines(d.spread->lines)))
        fail("a kept spread analysis out of its limits");
    const Schema *schema = nullptr;
    for (const Schema &s : schemas())
        if (s.window == d.window)
            schema = &s;
    if (!schema || d.inputs.size() != schema->inputs.size() || d.results.size() != schema->results.size()
        || d.stored.size() != schema->stored.size())
        fail("names missing");
    for (qsizetype i = 0; i < d.inputs.size(); ++i)
        if (d.inputs[i].first != schema->inputs[i].name || d.inputs[i].second.size() > schema->inputs[i].maxLength)
            fail("box out of order or too long");
    for (qsizetype i = 0; i < d.results.size(); ++i)
        if (d.results[i].first != schema->results[i] || d.results[i].second.size() > kMaxResultLength)
            fail("result out of order or too long");
    for (qsizetype i = 0; i < d.stored.size(); ++i)
        if (d.stored[i].first != schema->stored[i] || !formatDouble(d.stored[i].second))
            fail("stored value out of order or not finite");

    if (d.runs) {
        for (const korvant::StepRun &r : *d.runs) {
            if (!schema->steps.contains(r.button))
                fail("a run of no step");
            for (const korvant::UsedValue &u : r.used)
                if (!schema->stored.contains(u.name) || !formatDouble(u.value))
                    fail("a run took an unknown or infinite value");
        }
        // The statuses of any design read: one per step, whatever the runs say.
        const auto statuses = korvant::stepStatuses(
            schema->steps, *d.runs,
            [&](const QString &box) {
                for (const auto &[name, text] : d.inputs)
                    if (name == box)
                        return text;
                return QString();
            },
            [&](const QString &value) {
                for (const auto &[name, v] : d.stored)
                    if (name == value)
                        return v;
                return 0.0;
            });
        if (statuses.size() != schema->steps.size())
            fail("a step without a status");
    }

    const Written again = toJson(d);
    if (!again.error.isEmpty())
        fail("an accepted design cannot be written");
    const Read reread = fromJson(again.bytes, schemas());
    if (!reread.design || !(*reread.design == d) || !reread.dropped.isEmpty())
        fail("written design reads differently");
    if (toJson(*reread.design).bytes != again.bytes)
        fail("writing is not stable");
    useLikeTheWindows(d);
    return 0;
}
