// The four design procedures, by the name of the calculator window that runs each.
#pragma once

#include "core/procedure.h"

#include <QStringView>

#include <memory>

namespace korvant {

// A fresh procedure for window `window` ("Form2", "Form4", "Form5", "Form6"); null for another name.
std::unique_ptr<Procedure> procedureFor(QStringView window);

} // namespace korvant
