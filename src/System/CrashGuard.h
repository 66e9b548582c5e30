#pragma once

namespace Jorv::System {

// The first call of every worker thread of the program's own code: it leaves room for
// the crash report of a stack overflow on the calling thread.
void ApplyThreadStackGuarantee();

} // namespace Jorv::System
