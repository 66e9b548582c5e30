#include "SingleInstance/OneInstance.h"

namespace Jorv::SingleInstance {

TOneInstance::TOneInstance(QObject *owner)
    : QObject(owner)
{
}

TOneInstance::~TOneInstance() = default;

void TOneInstance::Init()
{
    FIsFirstInstance = true;
}

} // namespace Jorv::SingleInstance
