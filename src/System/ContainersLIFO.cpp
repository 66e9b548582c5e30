#include "System/ContainersLIFO.h"

// TLIFO is a stack of objects, the newest on top. Pop hands the object back without
// freeing it, even from an owning stack; an owning stack frees only the objects that
// are still on it when it is cleared or destroyed. The class is a template, so all of
// it lives in the header.
