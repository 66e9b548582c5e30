#pragma once

#include <QString>

#include <cstdint>

namespace Jorv::System {

// Gives the hang sampler its stack texts. Runs once, after both
// units are set up; each text is empty when it cannot be made.
void SetUpProbeSymbols();

QString AddressText(std::uintptr_t address);
QString ThreadStackText(qint64 threadId);
QString ProcessReportText();

} // namespace Jorv::System
