/*
 * Checks that the JSON serializer writes a property of a custom integer-like type as a bare number
 * and reads it back. The type reaches the serializer through two registered Qt converters, to and
 * from qlonglong, which must exist before the first call.
 */
#include "System/JSONSerialization.h"

#include <QMetaType>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// A distinct integer type as colour-like values are: it converts to and from an integer
// and has no text form.
struct TSerializerTestShade
{
    qint32 Value = 0;
};

} // namespace

// The macro specializes a Qt template and so has to stand at global scope, between the two unnamed
// namespaces.
Q_DECLARE_METATYPE(TSerializerTestShade)

namespace {

class TSerializerTestShaded : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TSerializerTestShade Shade READ Shade WRITE SetShade)

public:
    Q_INVOKABLE TSerializerTestShaded() = default;
    TSerializerTestShade Shade() const { return m_shade; }
    void SetShade(TSerializerTestShade value) { m_shade = value; }

private:
    TSerializerTestShade m_shade;
};

} // namespace

TEST(SerializerIntegerType, StaysANumberBothWays)
{
    QMetaType::registerConverter<TSerializerTestShade, qlonglong>(
        [](const TSerializerTestShade &shade) { return qlonglong(shade.Value); });
    QMetaType::registerConverter<qlonglong, TSerializerTestShade>(
        [](qlonglong value) { return TSerializerTestShade{qint32(value)}; });
    TSerializerTestShaded object;
    // A negative value, 0xFF000008 as 32 bits, shows that the sign survives both conversions.
    object.SetShade({-16777208});
    const QString json = Jorv::System::ObjectToJSON(&object);
    EXPECT_EQ(json, QStringLiteral("{\"Type\":\"TSerializerTestShaded\",\"Value\":{\"Shade\":-16777208}}"));
    TSerializerTestShaded read;
    Jorv::System::LoadObjectFromJSON(json, &read);
    EXPECT_EQ(read.Shade().Value, -16777208);
}

#include "SerializerIntegerTypeTest.moc"
