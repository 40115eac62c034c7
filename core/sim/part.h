// A chosen catalogue part in a design: its name, the model its transistors
// take in the netlist, its conduction and the limits the simulation checks.
#pragma once

#include "core/catalogue.h"
#include "core/diodes.h"
#include "core/sim/circuit.h"

namespace korvant::sim {

// Makes the part the design's transistors: its name, its model (none: the
// model fitted to the boxes, with the part's band gap), its conduction and its
// limits. A part whose model line or name the deck cannot take is refused:
// the reason (Russian), and the design is left as it was; empty when taken.
[[nodiscard]] QString usePart(Design &design, const catalogue::Transistor &part);

// Puts `diode` in series with each base a timing capacitor drives, with its
// reverse-voltage rating as the design's limit; null takes the diode out.
void useBaseDiode(Design &design, const diodes::Diode *diode);

// The base diode in a sentence for the report: which diodes, at which
// transistors' bases, their rating with its source, and their model's source.
QString baseDiodeInWords(const Circuit &circuit, const diodes::Diode &diode, QChar separator);

// The catalogue the program ships, read once; null (and the reason in
// `error`) when it cannot be read.
const catalogue::Catalogue *shippedCatalogue(QString *error = nullptr);

// The entry of the catalogue the program ships whose name is `name` as
// printed (the lookup key's rule), or null.
const catalogue::Transistor *chosenPart(const QString &name);

// The name the netlist's transistors take: the part's model's, else "QP".
QString modelName(const Design &design);

// The model the rule (core/sim/modelrule.h) gives for the typed data: h21э,
// fгр and Iкбо from the boxes, silicon where a silicon part without a model
// of its own is chosen, germanium otherwise.
ModelCard fittedModel(const Design &design);

// The transistors' model as the design has it: the part's own, else fittedModel().
ModelCard modelOf(const Design &design);

// The model line of the deck, written from the model's parameters: the
// part's own, else fittedModel(). Throws std::logic_error for a name
// ngspice cannot take, which usePart() never lets through.
QString modelLine(const Design &design);

// "p-n-p" or "n-p-n".
QString conductionName(bool npn);

} // namespace korvant::sim
