#pragma once

#include <QtGlobal>

namespace Jorv::System {

// Keeps recently released small blocks out of circulation, marked, and when an access
// violation touches one, writes who released it and from where. Arms once; the first
// form reads the quarantine size from JORV_HEAP_PROBE and stays off when it is unset.
void SetUpHeapProbe();
void ArmHeapProbe(qint64 requestedQuarantine);
void DisarmHeapProbe();
bool IsHeapProbeArmed();

// The quarantine for a request: 16384 for 1 or less, else the next power of two, at
// most 16777216.
qint64 HeapProbeQuarantineSize(qint64 requested);

// Provokes two uses of released objects when the probe is armed; each is reported and
// then recovered from.
void RunHeapProbeSelfTest();

// Used only by the self-test.
class TProbeSample
{
public:
    virtual ~TProbeSample();
    virtual void Touch();
    void *Link = nullptr;
};

} // namespace Jorv::System
