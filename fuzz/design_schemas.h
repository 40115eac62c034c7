// The design files of the four calculators as the reader checks them: taken
// from the procedures themselves (their window descriptions and the values
// their steps store), as the windows take them.
#pragma once

#include "core/procedure.h"
#include "core/procedures/astable.h"
#include "core/procedures/bias_astable.h"
#include "core/procedures/follower_monostable.h"
#include "core/procedures/monostable.h"

namespace korvant::fuzz {

inline QList<designfile::Schema> designSchemas()
{
    AstableProcedure astable;
    BiasAstableProcedure bias;
    MonostableProcedure monostable;
    FollowerMonostableProcedure follower;
    return {schemaOf(QStringLiteral("Form2"), AstableProcedure::controls(), astable),
            schemaOf(QStringLiteral("Form4"), BiasAstableProcedure::controls(), bias),
            schemaOf(QStringLiteral("Form5"), MonostableProcedure::controls(), monostable),
            schemaOf(QStringLiteral("Form6"), FollowerMonostableProcedure::controls(), follower)};
}

} // namespace korvant::fuzz
