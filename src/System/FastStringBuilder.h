#pragma once

#include <QChar>
#include <QString>

namespace Jorv::System {

// Collects the characters of one value, one at a time, in a buffer that doubles when
// full, so that a long value costs linear time.
class TFastStringBuilder
{
public:
    static constexpr qsizetype InitialCapacity = 256;

    TFastStringBuilder();

    void AppendChar(QChar character)
    {
        if (FLength == FData.size())
            FData.resize(FData.size() * 2);
        FData[FLength++] = character;
    }
    // Length 0, and the capacity back to the initial one.
    void Clear();
    qsizetype Length() const { return FLength; }
    QString ToString() const { return QString(FData.constData(), FLength); }

private:
    QString FData;
    qsizetype FLength = 0;
};

} // namespace Jorv::System
