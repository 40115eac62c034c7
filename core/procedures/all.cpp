#include "core/procedures/all.h"

#include "core/procedures/astable.h"
#include "core/procedures/bias_astable.h"
#include "core/procedures/follower_monostable.h"
#include "core/procedures/monostable.h"

namespace korvant {

std::unique_ptr<Procedure> procedureFor(QStringView window)
{
    if (window == u"Form2")
        return std::make_unique<AstableProcedure>();
    if (window == u"Form4")
        return std::make_unique<BiasAstableProcedure>();
    if (window == u"Form5")
        return std::make_unique<MonostableProcedure>();
    if (window == u"Form6")
        return std::make_unique<FollowerMonostableProcedure>();
    return nullptr;
}

} // namespace korvant
