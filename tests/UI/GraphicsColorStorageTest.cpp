/*
 * Round-trips a TColor property of a sample QObject through JSON, checking both the number in the
 * text and the colour read back.
 */
#include "UI/Graphics.h"

#include "System/JSONSerialization.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

class ColorStorageSample : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::UI::TColor Color MEMBER Color)

public:
    Jorv::UI::TColor Color = Jorv::UI::clBlack;
};

} // namespace

// Stored forms hold colours as signed 32-bit numbers, system colours negative, and read
// every value back as the same colour.
TEST(GraphicsColorStorageTest, ColoursAreStoredAsSignedNumbersAndReadBack)
{
    // The number is the 32-bit value read as signed: clWindow, 0xFF000005, less 2^32 is -16777211.
    // Red is the low byte, so (1, 2, 3) is 1 + 2 * 256 + 3 * 65536 = 197121.
    const struct
    {
        Jorv::UI::TColor color;
        const char *stored;
    } cases[] = {
        {Jorv::UI::clWindow, "-16777211"},
        {Jorv::UI::RGBColor(1, 2, 3), "197121"},
        {Jorv::UI::clNone, "536870911"},
        {0xFFFFFFFFu, "-1"},
    };
    for (const auto &c : cases) {
        ColorStorageSample sample;
        sample.Color = c.color;
        const QString json = Jorv::System::ObjectToJSON(&sample);
        EXPECT_TRUE(json.contains(QStringLiteral("\"Color\":%1").arg(QLatin1String(c.stored))))
            << qPrintable(json);
        // Starts out black, which is none of the cases, so a value that was not loaded fails.
        ColorStorageSample read;
        Jorv::System::LoadObjectFromJSON(json, &read);
        EXPECT_EQ(quint32(read.Color), quint32(c.color)) << c.stored;
    }
}

#include "GraphicsColorStorageTest.moc"
