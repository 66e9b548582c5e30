// Edits a sample object with one row of every kind of property editor, each chosen by
// the program's editor registry, in the object editor's form titled "Property editors".
// While it is open the program prints "<control> at <x> <y>" once for the switch, the
// second check box, the combo box, the third radio button and the memo (window
// coordinates), and "buffer flag=<0|1> options=<bits> mode=<ordinal> kind=<ordinal>
// notes=<text>" whenever the edited buffer changes. It runs until it is ended.
//
//   PropEditorsWindow

#include "ObjectEditor/VclObjectEditor.h"
#include "ObjectEditor/VclPropertyEditors.h"
#include "UI/UxGuideIntf.h"
#include "VclPropertyEditorsSample.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace Jorv;
using namespace Jorv::ObjectEditor;
using PropEditSample::TPropEditObject;

namespace {

// Builds the view model row by row instead of from the whole meta object, so the sample decides
// which rows exist, their labels and their order. The class passed in is ignored; TPropEditObject
// is assumed.
class TPropEditorsWindowContext : public TObjectEditorContext
{
public:
    TObjectViewModel *CreateViewModel(const QMetaObject *) override
    {
        auto *const model = new TObjectViewModel;
        model->SetTitle(QStringLiteral("Property editors"));
        model->ShowApplyButton = false;
        // Adds a row whose description class is found from the Qt property. Initialize runs before
        // the attributes are written, so values given here are set last.
        const auto described = [model](const QString &name, const QString &attributes) {
            const QMetaObject &cls = TPropEditObject::staticMetaObject;
            // The name must match the declared property exactly, case included: indexOfProperty
            // gives -1 otherwise, and the QMetaProperty obtained from that is invalid.
            const QMetaProperty propInfo = cls.property(cls.indexOfProperty(name.toLatin1().constData()));
            TProperty *const property = model->Add(FindPropertyClass(propInfo), name, QString());
            property->Initialize(propInfo);
            // "Label=Number,Min=0,Max=99" becomes three SetValue calls. The split knows no quotes,
            // so a value cannot contain a comma; it may contain "=", since everything after the
            // first one is kept.
            for (const QString &pair : attributes.split(u','))
                property->SetValue(pair.section(u'=', 0, 0), pair.section(u'=', 1));
            return property;
        };
        described(QStringLiteral("Flag"), QStringLiteral("Label=Switch,Caption=Enabled"));
        described(QStringLiteral("Options"), QStringLiteral("Label=Check list"));
        described(QStringLiteral("Count"), QStringLiteral("Label=Number,Min=0,Max=99"));
        described(QStringLiteral("Color"), QStringLiteral("Label=Colour"));
        model->Add<TStringProperty>(QStringLiteral("Name"), QStringLiteral("Label=Text"));
        // The cast result is used at once, so the class found for Mode must be TPickListProperty
        // or derive from it. Kind, below, keeps the default EditorType.
        qobject_cast<TPickListProperty *>(described(QStringLiteral("Mode"), QStringLiteral("Label=Combo")))->EditorType =
            plDropDownList;
        described(QStringLiteral("Kind"), QStringLiteral("Label=Radio"));
        described(QStringLiteral("Folder"), QStringLiteral("Label=Folder"));
        described(QStringLiteral("File"), QStringLiteral("Label=File"));
        model->Add<TStringProperty>(QStringLiteral("Notes"), QStringLiteral("Label=Memo,MultiLine=True,Syntax=SQL"));
        model->Add<TFieldListProperty>(QStringLiteral("Fields"), QStringLiteral("Label=Field list"));
        model->Add<TCommandProperty>(QStringLiteral("Command"), QStringLiteral("Label=Command,ButtonCaption=Run"));
        described(QStringLiteral("Font"), QStringLiteral("Label=Font"));
        return model;
    }
};

void propEditorsTell(QWidget *form, const char *what, const QString &objectName)
{
    auto *const control = form->findChild<QWidget *>(objectName);
    if (!control)
        return;
    // Aims at most 12 pixels from the left edge, where a check box or radio button has its mark
    // even when the control is stretched: width 200 gives x 12, width 16 gives x 8.
    const QPoint centre = control->mapTo(form, QPoint(qMin(12, control->width() / 2), control->height() / 2));
    std::printf("%s at %d %d\n", what, centre.x(), centre.y());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget mainForm;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    mainForm.setFont(font);
    // The main form is never shown. Its font is set before it is handed over, so that
    // CheckModified sees the final one.
    UI::UxGuide()->SetMainForm(&mainForm);
    UI::UxGuide()->CheckModified();
    PropEditSample::TPropEditSettings::Instance();
    // All registrations come before EditObject, the call in which the form is built and its
    // editors are chosen.
    RegisterFileNameTypes();
    Data::RegisterIdentifierType();
    RegisterVclObjectEditor();
    RegisterVclPropertyEditors();

    TPropEditObject sample;
    sample.SetName(QStringLiteral("sample"));
    sample.SetColor(0x00A5FF);
    sample.SetFields({QStringLiteral("id"), QStringLiteral("full name")});
    sample.SetCommand(QStringLiteral("not run yet"));
    sample.SetFolder(QStringLiteral("/tmp"));
    sample.Font()->SetName(QStringLiteral("DejaVu Serif"));
    sample.Font()->SetSize(12);

    // These outlive the single ticks; the lambda holds them by reference, which works because main
    // stays in EditObject while the timer runs.
    QString last;
    bool told = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *const form = QApplication::activeModalWidget();
        auto *const helper = form ? form->findChild<TObjectEditorHelper *>() : nullptr;
        // The values come from the helper's buffer, not from sample, so edits show up while the
        // form is still open. A tick that finds no form, helper or fitting buffer does nothing.
        auto *const buffer = helper ? qobject_cast<TPropEditObject *>(helper->Buffer()) : nullptr;
        if (!buffer || !form->isVisible())
            return;
        // Positions are told on the first tick that finds the form visible; a later move or resize
        // is not reported.
        if (!told) {
            told = true;
            propEditorsTell(form, "switch", QStringLiteral("swFlag"));
            propEditorsTell(form, "check", QStringLiteral("cbOptions1"));
            propEditorsTell(form, "combo", QStringLiteral("cmbMode"));
            propEditorsTell(form, "radio", QStringLiteral("rbKind2"));
            propEditorsTell(form, "memo", QStringLiteral("mmNotes"));
        }
        // notes is filled in last because each arg() searches the text produced so far: a "%1"
        // typed into the memo would otherwise be taken for a placeholder.
        const QString state = QStringLiteral("buffer flag=%1 options=%2 mode=%3 kind=%4 notes=%5")
                                  .arg(int(buffer->Flag()))
                                  .arg(buffer->Options().toInt())
                                  .arg(int(buffer->Mode()))
                                  .arg(int(buffer->Kind()))
                                  .arg(buffer->Notes());
        if (state != last) {
            last = state;
            std::printf("%s\n", qPrintable(state));
        }
        // Flushed on every tick, which also covers the position lines: stdout into a pipe is block
        // buffered, and a reading script would wait for them.
        std::fflush(stdout);
    });
    watch.start(50);
    // There is no app.exec() here: the timer is served by the event loop that runs while the form
    // is open. The result is dropped, so the exit code is 0 whether the edit was accepted or not.
    ObjectEditor::ObjectEditor().EditObject(&sample, std::make_shared<TPropEditorsWindowContext>());
    return 0;
}
