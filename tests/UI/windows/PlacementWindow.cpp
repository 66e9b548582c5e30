// Opens a sizeable view form keyed "TestForm" whose placement lives in a file of
// key=text lines (the settings' Placements list), so that one run closes it where the
// user left it and the next run opens it there again.
//
//   PlacementWindow <placements file>
//
// The window's title is "Placement check". When the form closes the program writes the
// list back to the file and prints "modal result <n>".

#include "System/Services.h"
#include "UI/FormPlacementIntf.h"
#include "UI/ViewFormVcl.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>

using namespace Jorv;

namespace {

class TFilePlacementSettings : public UI::IPlacementSettings
{
public:
    QStringList &Placements() override { return Lines; }
    QStringList Lines;
};

std::shared_ptr<TFilePlacementSettings> &placementWindowSettings()
{
    static auto settings = std::make_shared<TFilePlacementSettings>();
    return settings;
}

// Serves the one settings object, as the program's settings factory does.
class TFilePlacementFactory : public System::TServiceFactory
{
public:
    std::shared_ptr<System::IInterface> CreateService() const override
    {
        return placementWindowSettings();
    }
    const System::TServiceClass &ClassType() const override
    {
        static const System::TServiceClass cls{QStringLiteral("TFilePlacementSettings"),
                                               {UI::IPlacementSettings::IID()}};
        return cls;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: PlacementWindow <placements file>\n");
        return 2;
    }
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (!line.isEmpty())
                placementWindowSettings()->Lines.append(line);
        }
        file.close();
    }
    System::RegisterServiceFactory<TFilePlacementFactory>();

    auto *form = new UI::TViewForm;
    form->setWindowTitle(QStringLiteral("Placement check"));
    form->PersistPlacementAs(QStringLiteral("TestForm"));
    auto *layout = new QVBoxLayout(form);
    auto *label = new QLabel(QStringLiteral("TestForm: move, resize and close me"), form);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    int modalResult = -1;
    QObject::connect(form, &QDialog::finished, [&modalResult](int result) { modalResult = result; });
    form->Execute();

    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    QTextStream out(&file);
    for (const QString &line : placementWindowSettings()->Lines)
        out << line << '\n';
    std::printf("modal result %d\n", modalResult);
    return 0;
}
