// The design-file reader under any bytes: a complete design or a clean refusal,
// never both, never a crash. A design it accepts holds exactly its window's
// names in order, texts within their limits and finite stored values, and it
// writes back to bytes that read as the same design, bit for bit, and write
// again to the same bytes.
#include "design_schemas.h"

#include <cstdio>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Read read = fromJson(bytes, schemas());
    if (!read.design) {
        if (read.error.isEmpty())
            fail("refused without a reason");
        return 0;
    }
    if (!read.error.isEmpty())
        fail("a design and a reason");
    const Design &d = *read.design;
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

    const Written again = toJson(d);
    if (!again.error.isEmpty())
        fail("an accepted design cannot be written");
    const Read reread = fromJson(again.bytes, schemas());
    if (!reread.design || !(*reread.design == d))
        fail("written design reads differently");
    if (toJson(*reread.design).bytes != again.bytes)
        fail("writing is not stable");
    return 0;
}
