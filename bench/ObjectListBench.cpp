// The object-list row editor of an edit form over 2,000 column-like items: moving 100
// selected rows up one place, and pasting 500 copied rows at the end, each beside the
// same moves and inserts on a QStandardItemModel of the same texts. The list editor
// reloads its dataset from the objects after every exchange and posts every pasted
// row as a new object; the model only moves and inserts its rows.
#include "Data/FieldClasses.h"
#include "ObjectEditor/Base.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "ObjectEditor/VclObjectListProp.h"
#include "System/Collections.h"
#include "System/NotifyProperty.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Jorv;

namespace ObjectListBench {

// Drives the list row's own click handlers in an embedded edit view, then does matching work on a
// three-column QStandardItemModel. TBenchContext decides which editors the view gets for a class;
// TBenchView fills a design with columns, hands it to the view as source and finds the list helper
// that the list benchmarks click on. Results are read back from the grid's selection or the view's
// buffer, not from the design. StartWidgets has to run before a widget is made, so each benchmark
// reaches it first, directly or through TBenchView.
class TBenchColumn : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString DataType READ DataType WRITE SetDataType)
    Q_PROPERTY(bool NotNull READ NotNull WRITE SetNotNull)

public:
    // Q_INVOKABLE lets QMetaObject::newInstance call the constructor, for code that knows the
    // class only by its meta-object.
    Q_INVOKABLE TBenchColumn() = default;
    QString Name() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    QString DataType() const { return m_dataType; }
    void SetDataType(const QString &value) { m_dataType = value; }
    bool NotNull() const { return m_notNull; }
    void SetNotNull(bool value) { m_notNull = value; }

private:
    QString m_name;
    QString m_dataType;
    bool m_notNull = false;
};

using TBenchColumnList = System::TJorvObjectList<TBenchColumn>;

class TBenchDesign : public System::TNotifyPropertyChanged
{
    Q_OBJECT
    Q_PROPERTY(ObjectListBench::TBenchColumnList *Columns READ Columns WRITE SetColumns)

public:
    Q_INVOKABLE TBenchDesign() = default;
    TBenchColumnList *Columns() { return &m_columns; }
    void SetColumns(TBenchColumnList *value)
    {
        // Null and the design's own list change nothing. Other lists are copied into the member,
        // so a pointer got from Columns() stays valid.
        if (value && value != &m_columns)
            m_columns.CopyFrom(*value);
    }

private:
    TBenchColumnList m_columns;
};

class TBenchContext : public ObjectEditor::TObjectEditorContext
{
public:
    // The class is matched by the address of its meta-object: the design itself gets one row with
    // the list editor, while another class, such as TBenchColumn, gets a row set from its
    // published properties.
    ObjectEditor::TObjectViewModel *CreateViewModel(const QMetaObject *sourceClass) override
    {
        auto *model = new ObjectEditor::TObjectViewModel;
        if (sourceClass == &TBenchDesign::staticMetaObject)
            model->Add<ObjectEditor::TProperty>(QStringLiteral("Columns"),
                                                QStringLiteral("Sortable=True,AllowCopyPaste=True"))
                ->SetEditorClass(&ObjectEditor::TVclObjectListPropertyEditor::staticMetaObject);
        else
            model->AddPublishedProperties(sourceClass);
        return model;
    }
};

constexpr int ItemCount = 2000;
constexpr int MovedRows = 100;
constexpr int PastedRows = 500;

QString nameOf(int i) { return QStringLiteral("column_%1").arg(i); }
// Rows 0, 3 and 6 are INTEGER; 1, 2, 4 and 5 are TEXT.
QString typeOf(int i) { return i % 3 == 0 ? QStringLiteral("INTEGER") : QStringLiteral("TEXT"); }

void StartWidgets()
{
    // QApplication keeps using argc and argv for as long as it lives, so they need static storage.
    static std::string arg0 = "ObjectListBench";
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    // The static initializer makes the application and the main form once per process, however
    // many benchmarks call this.
    static QWidget *mainForm = [] {
        // Qt reads the platform name while the application is constructed, so it must be set
        // before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        Data::RegisterDataSetFieldClasses();
        ObjectEditor::RegisterVclObjectEditor();
        auto *form = new QWidget;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        form->setFont(font);
        UI::UxGuide()->SetMainForm(form);
        UI::UxGuide()->CheckModified();
        return form;
    }();
    (void)mainForm;
}

// The embedded edit view of a design with ItemCount columns; the list row's helper.
struct TBenchView
{
    TBenchView()
    {
        StartWidgets();
        // The editor set before is kept so that the destructor can put it back.
        previous = ObjectEditor::SetObjectEditor(&ObjectEditor::VclObjectEditor());
        for (int i = 0; i < ItemCount; ++i) {
            auto *column = new TBenchColumn;
            column->SetName(nameOf(i));
            column->SetDataType(typeOf(i));
            column->SetNotNull(i % 2 == 0);
            design.Columns()->Add(column);
        }
        container = std::make_unique<QWidget>();
        container->resize(800, 600);
        helper = ObjectEditor::ObjectEditor().MakeObjectView(&TBenchDesign::staticMetaObject, container.get(),
                                                              std::make_shared<TBenchContext>());
        helper->SetSource(&design);
        // The search covers the whole tree below the helper and needs both the type and the object
        // name to match.
        list = helper->findChild<ObjectEditor::TListPropertyHelper *>(QStringLiteral("lstColumns"));
    }
    ~TBenchView() { ObjectEditor::SetObjectEditor(previous); }

    // The cast result is dereferenced at once, so the helper's buffer must be a TBenchDesign.
    TBenchColumnList &Buffer() const { return *qobject_cast<TBenchDesign *>(helper->Buffer())->Columns(); }

    ObjectEditor::TObjectEditor *previous = nullptr;
    // Declared before the container and so destroyed after it: the widgets inside are gone while
    // their source object still exists.
    TBenchDesign design;
    std::unique_ptr<QWidget> container; // Made once the application object exists.
    ObjectEditor::TObjectEditorHelper *helper = nullptr;
    ObjectEditor::TListPropertyHelper *list = nullptr;
};

// Gives ascending rows: rowsFrom(1000, 3) is 1000, 1001, 1002.
QList<int> rowsFrom(int first, int count)
{
    QList<int> rows;
    for (int i = 0; i < count; ++i)
        rows.append(first + i);
    return rows;
}

void fillModel(QStandardItemModel &model)
{
    model.clear();
    // clear() drops the columns as well, so their count is set again.
    model.setColumnCount(3);
    for (int i = 0; i < ItemCount; ++i)
        model.appendRow({new QStandardItem(nameOf(i)), new QStandardItem(typeOf(i)),
                         new QStandardItem(i % 2 == 0 ? QStringLiteral("True") : QStringLiteral("False"))});
}

// ---- moving 100 selected rows up one place

void BM_ListEditorMoveUp100(benchmark::State &state)
{
    // Building the view stays outside the loop and is not timed.
    TBenchView view;
    int first = ItemCount / 2;
    for (auto _ : state) {
        // The selection is made anew in each pass and counts towards the measured time.
        view.list->Grid()->SelectIndexes(rowsFrom(first, MovedRows));
        view.list->MoveUpClick();
        --first;
    }
    // With three passes first goes from 1000 to 997, so rows 997 to 1096 must be selected: the
    // selection has to travel with the moved rows.
    if (view.list->Grid()->GetSelectedIndexes() != rowsFrom(first, MovedRows))
        state.SkipWithError("the moved rows are not the selected ones");
}
BENCHMARK(BM_ListEditorMoveUp100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StandardModelMoveUp100(benchmark::State &state)
{
    StartWidgets();
    QStandardItemModel model;
    fillModel(model);
    int first = ItemCount / 2;
    // Rows are taken from the top down to keep their order. In the first pass row 1000 goes to
    // 999, then 1001 to 1000, and the row that stood at 999 ends at 1099.
    for (auto _ : state) {
        // The model has no moveRows of its own: a row is taken out and put back above.
        for (int row = first; row < first + MovedRows; ++row)
            model.insertRow(row - 1, model.takeRow(row));
        --first;
    }
    // The text column_1000 began at row 1000 and must now stand at row 997.
    if (model.item(first, 0)->text() != nameOf(ItemCount / 2))
        state.SkipWithError("the model's rows did not move");
}
BENCHMARK(BM_StandardModelMoveUp100)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- pasting 500 copied rows at the end

void BM_ListEditorPaste500(benchmark::State &state)
{
    TBenchView view;
    view.list->Grid()->SelectIndexes(rowsFrom(0, PastedRows));
    // Copied once before the loop, so the timing covers pasting alone.
    view.list->CopyClick();
    for (auto _ : state) {
        view.list->PasteClick();
        state.PauseTiming();
        if (view.Buffer().Count() != ItemCount + PastedRows)
            state.SkipWithError("the paste did not add every row");
        view.Buffer().BeginUpdate();
        // Deleting from the end back to 2,000 rows leaves the original columns in place, and the
        // next pass pastes into a list of the same length.
        while (view.Buffer().Count() > ItemCount)
            view.Buffer().Delete(view.Buffer().Count() - 1);
        view.Buffer().EndUpdate();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListEditorPaste500)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StandardModelInsert500(benchmark::State &state)
{
    StartWidgets();
    QStandardItemModel model;
    fillModel(model);
    for (auto _ : state) {
        // The same texts as the first 500 rows, which the list editor's benchmark copies.
        for (int i = 0; i < PastedRows; ++i)
            model.appendRow({new QStandardItem(nameOf(i)), new QStandardItem(typeOf(i)),
                             new QStandardItem(i % 2 == 0 ? QStringLiteral("True") : QStringLiteral("False"))});
        state.PauseTiming();
        // Takes off rows 2000 to 2499 untimed, so each pass appends to 2,000 rows.
        model.removeRows(ItemCount, PastedRows);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModelInsert500)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace ObjectListBench

#include "ObjectListBench.moc"
