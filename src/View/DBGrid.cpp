/*
 * Extends the database grid with cell alignment, edit buttons and value editors chosen by the
 * field's type. AdjustCellProperties decides whether a column shows a button, eventFilter puts it
 * on the cell editor when the view creates one, and a click goes through EditButtonClick to either
 * the foreign key picker or OpenValueEditor. The foreign keys of the shown table are cached and
 * loaded when IsSingleColumnForeignKey first needs them. Rebuilding the columns or setting another
 * metadata list marks that cache as stale.
 */
#include "View/DBGrid.h"

#include "Common/MetadataList.h"
#include "Data/FloatField.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"
#include "UI/ImageToolsIntf.h"
#include "View/BlobView.h"
#include "View/CalcView.h"
#include "View/ImageView.h"
#include "View/JsonView.h"
#include "View/MemoView.h"
#include "View/TableValueSelector.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>

namespace Stelvane {

using Jorv::Controls::TJorvCellProperties;
using Jorv::Controls::TJorvGridColumn;
using Jorv::SQLite3::TDLSQLDataSet;
using Jorv::System::TField;
namespace UI = Jorv::UI;

namespace {

// Makes an SQL string literal by doubling the quotes inside: it's becomes 'it''s'. The text is
// taken by value because replace changes it in place.
QString SQLTextLiteral(QString Text)
{
    return u'\'' + Text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

bool IsTextValueField(Jorv::System::TFieldType Type)
{
    return Type == Jorv::System::ftString || Type == Jorv::System::ftMemo || Type == Jorv::System::ftWideString
           || Type == Jorv::System::ftWideMemo;
}

} // namespace

TSQLiteDBGrid::TSQLiteDBGrid(QWidget *AOwner)
    : TJorvDBGrid(AOwner)
{
    // A cell editor with a button gets it when the view puts the editor up.
    View()->viewport()->installEventFilter(this);
}

TSQLiteDBGrid::~TSQLiteDBGrid()
{
    // An editor still open goes with the view, after this part of the grid is gone.
    View()->viewport()->removeEventFilter(this);
    // Line edits that were not given the filter are included too; removing it from them does
    // nothing.
    for (QLineEdit *editor : View()->viewport()->findChildren<QLineEdit *>())
        editor->removeEventFilter(this);
}

void TSQLiteDBGrid::SetShowEditButtons(bool Value)
{
    // An unchanged value returns early, because RebuildColumns also drops the foreign key cache.
    if (Value == FShowEditButtons)
        return;
    FShowEditButtons = Value;
    RebuildColumns();
}

void TSQLiteDBGrid::SetHorzAlignment(UI::TJorvHorzAlignment Value)
{
    if (Value == FHorzAlignment)
        return;
    FHorzAlignment = Value;
    RebuildColumns();
}

void TSQLiteDBGrid::SetVertAlignment(UI::TJorvVertAlignment Value)
{
    if (Value == FVertAlignment)
        return;
    FVertAlignment = Value;
    RebuildColumns();
}

void TSQLiteDBGrid::SetMetadataList(TMetadataList *Value)
{
    FMetadataList = Value;
    FForeignKeysInitialized = false;
}

// ---- foreign keys

void TSQLiteDBGrid::LoadForeignKeys(TField *Field)
{
    // Without a metadata list the flag stays false, so the next question tries to load again.
    if (!FMetadataList)
        return;
    auto *dataSet = Field ? qobject_cast<TDLSQLDataSet *>(Field->DataSet()) : nullptr;
    if (!dataSet) {
        FForeignKeysInitialized = true;
        return;
    }
    // Cleared before the table count is tested, so a result over several tables ends up with no
    // keys rather than those of the table before.
    FForeignKeys.clear();
    FForeignKeysInitialized = true;
    // Keys are matched by column name alone, which is clear only when the result comes from a
    // single table.
    if (dataSet->TableInfoRecs().size() != 1)
        return;
    const Jorv::SQLite3::TTableInfoRec &table = dataSet->TableInfoRecs().first();
    const QString name = Jorv::Data::QuoteQualifiedNameIfNeeded(table.DatabaseName, table.TableName);
    for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
        Jorv::SQLite3::TDLSQLiteMetadata *metadata = FMetadataList->Items(i);
        // The list can hold the metadata of several databases; a table of the same name in another
        // one must not lend its keys.
        if (!metadata || metadata->Database() != dataSet->Database())
            continue;
        Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
        if (!metadata->FindObject(name, object))
            continue;
        // Objects found under the name that are not tables are passed over.
        auto *info = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(object);
        if (!info)
            continue;
        for (qsizetype k = 0; k < info->ForeignKeys()->Count(); ++k) {
            Jorv::SQLite3::TSQLiteForeignKeyInfo *key = info->ForeignKeys()->Items(k);
            TForeignKeyData data;
            data.ChildColumns = key->ChildKey();
            data.ParentTable = key->ParentTableName();
            data.ParentColumns = key->ParentKey();
            // SQLite looks a foreign key's parent up in the child's own schema.
            data.ParentSchema = table.DatabaseName;
            FForeignKeys.push_back(data);
        }
    }
}

// Returns the keys as last loaded and does not start a load itself.
const std::vector<TForeignKeyData> &TSQLiteDBGrid::ForeignKeys()
{
    return FForeignKeys;
}

// Finds the record whose OriginalFieldName matches the field's name and answers that record's
// FieldName, the name the child columns of the keys are compared with. The answer is empty when no
// record matches or the dataset is of another class.
QString TSQLiteDBGrid::ColumnOfField(TField *Field)
{
    auto *dataSet = Field ? qobject_cast<TDLSQLDataSet *>(Field->DataSet()) : nullptr;
    if (!dataSet)
        return {};
    for (const Jorv::SQLite3::TFieldInfoRec &rec : dataSet->FieldInfoRecs())
        if (Jorv::Data::SameIdentifier(rec.OriginalFieldName, Field->FieldName()))
            return rec.FieldName;
    return {};
}

bool TSQLiteDBGrid::IsSingleColumnForeignKey(TField *Field)
{
    if (!Field)
        return false;
    // Must come before the test for an empty list, which would otherwise be made on keys not
    // loaded yet.
    if (!FForeignKeysInitialized)
        LoadForeignKeys(Field);
    if (FForeignKeys.empty() || !qobject_cast<TDLSQLDataSet *>(Field->DataSet()))
        return false;
    const QString column = ColumnOfField(Field);
    if (column.isEmpty())
        return false;
    // Keys of several columns do not count: the picker returns one value and would fill just a
    // part of such a key.
    for (const TForeignKeyData &key : FForeignKeys)
        if (key.ChildColumns.size() == 1 && Jorv::Data::SameIdentifier(key.ChildColumns.first(), column))
            return true;
    return false;
}

bool TSQLiteDBGrid::HasEditButton(TField *Field)
{
    if (!Field || !Field->DataSet() || !Field->DataSet()->CanModify())
        return false;
    // Numeric types are left to the default branch, because IsNumericField also refuses a
    // read-only field. Any other type, such as a date, gets a button only as a single-column
    // foreign key.
    switch (Field->DataType()) {
    case Jorv::System::ftString:
    case Jorv::System::ftBlob:
    case Jorv::System::ftMemo:
    case Jorv::System::ftGraphic:
    case Jorv::System::ftWideString:
    case Jorv::System::ftWideMemo: return true;
    default: break;
    }
    return TfrmCalcView::IsNumericField(Field) || IsSingleColumnForeignKey(Field);
}

// ---- overrides

void TSQLiteDBGrid::RebuildColumns()
{
    TJorvDBGrid::RebuildColumns();
    // The new columns may belong to another table, so the keys are loaded again at the next
    // question.
    FForeignKeysInitialized = false;
    InitView();
}

// Narrower than HasEditButton: text and BLOB columns are not named here and get their button in
// AdjustCellProperties. This answer does not depend on FShowEditButtons.
bool TSQLiteDBGrid::ColumnHasButton(const TJorvGridColumn &Column)
{
    TField *field = Column.Field;
    return field && (IsSingleColumnForeignKey(field) || TfrmCalcView::IsNumericField(field));
}

void TSQLiteDBGrid::InitView()
{
    TJorvDBGrid::InitView();
}

// Properties is a reference to the caller's pointer: the method redirects it to a copy held in
// FAdjusted and leaves the object it pointed to unchanged.
void TSQLiteDBGrid::AdjustCellProperties(const TJorvGridColumn &Column, TJorvCellProperties *&Properties)
{
    if (!Properties || !Column.Field)
        return;
    TJorvCellProperties adjusted = *Properties;
    Qt::Alignment horizontal = Qt::AlignLeft;
    switch (FHorzAlignment) {
    case UI::taLeftJustify: horizontal = Qt::AlignLeft; break;
    case UI::taRightJustify: horizontal = Qt::AlignRight; break;
    case UI::taCenter: horizontal = Qt::AlignHCenter; break;
    // By default numbers go to the right and everything else to the left. The type alone decides,
    // so a read-only number is right-aligned too.
    case UI::taDefault:
        horizontal = TfrmCalcView::IsNumericType(Column.Field->DataType()) ? Qt::AlignRight : Qt::AlignLeft;
        break;
    }
    Qt::Alignment vertical = Qt::AlignVCenter;
    if (FVertAlignment == UI::taTopJustify)
        vertical = Qt::AlignTop;
    else if (FVertAlignment == UI::taBottomJustify)
        vertical = Qt::AlignBottom;
    adjusted.Alignment = horizontal | vertical;
    // This can only add a button; one already set by the base stays even when FShowEditButtons is
    // off.
    if (FShowEditButtons && HasEditButton(Column.Field) && !adjusted.HasButton)
        adjusted.HasButton = true;
    // A currency field's own scale overrides the decimal places of the kind, so a scale of 2 shows
    // two decimals. A negative scale keeps the base's setting.
    if (adjusted.Kind == Jorv::Controls::ekCurrency)
        if (const auto *currency = qobject_cast<const Jorv::Data::TDLCurrencyField *>(Column.Field.data());
            currency && currency->Scale() >= 0)
            adjusted.DecimalPlaces = currency->Scale();
    // The base's properties serve every column of their kind: an adjusted one is a copy
    // of our own, one per distinct result.
    for (const auto &own : FAdjusted) {
        // Any property that may differ between columns has to be compared here; one left out would
        // let two columns share a copy that is right for only one of them.
        if (own->Kind == adjusted.Kind && own->ReadOnly == adjusted.ReadOnly
            && own->Alignment == adjusted.Alignment && own->Text == adjusted.Text
            && own->Stretch == adjusted.Stretch && own->Proportional == adjusted.Proportional
            && own->HasButton == adjusted.HasButton && own->DecimalPlaces == adjusted.DecimalPlaces) {
            Properties = own.get();
            return;
        }
    }
    // Held by unique_ptr so that pointers already handed out stay valid when the vector grows and
    // moves its elements.
    FAdjusted.push_back(std::make_unique<TJorvCellProperties>(adjusted));
    Properties = FAdjusted.back().get();
}

// Serves two kinds of watched objects: the viewport, where new cell editors appear, and the
// editors that were given a button, whose resizing moves it. Events are passed on to the base in
// both cases.
bool TSQLiteDBGrid::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Resize && Watched != View()->viewport()) {
        if (auto *editor = qobject_cast<QLineEdit *>(Watched))
            if (auto *button = editor->findChild<QToolButton *>(QStringLiteral("EditButton")))
                button->setGeometry(editor->width() - editor->height(), 0, editor->height(), editor->height());
    }
    // ChildPolished is awaited rather than ChildAdded, since a child may not be fully constructed
    // when it is added and the cast to QLineEdit would then fail.
    if (Watched == View()->viewport() && Event->type() == QEvent::ChildPolished) {
        auto *editor = qobject_cast<QLineEdit *>(static_cast<QChildEvent *>(Event)->child());
        const QModelIndex current = View()->currentIndex();
        // The editor's cell is taken from the current index, so that must be valid and within the
        // columns. The property keeps an editor from getting a second button.
        if (editor && FShowEditButtons && current.isValid() && !editor->property("stelvaneEditButton").toBool()
            && size_t(current.column()) < Columns().size()) {
            TJorvCellProperties *properties = CellProperties(current.column());
            if (properties && properties->HasButton)
                AddEditButton(editor);
        }
    }
    return TJorvDBGrid::eventFilter(Watched, Event);
}

void TSQLiteDBGrid::AddEditButton(QLineEdit *Editor)
{
    Editor->setProperty("stelvaneEditButton", true);
    auto *button = new QToolButton(Editor); // Owned by the editor.
    button->setObjectName(QStringLiteral("EditButton"));
    button->setText(QStringLiteral("\u2026"));
    button->setCursor(Qt::ArrowCursor);
    // A click must not take the focus from the editor, because an item view can close its editor
    // when the focus leaves it.
    button->setFocusPolicy(Qt::NoFocus);
    // The button is as wide as the editor is high. An editor not sized yet has no usable height,
    // so its size hint stands in. In an editor 100 wide and 22 high the button starts at 78.
    const int width = Editor->height() > 0 ? Editor->height() : Editor->sizeHint().height();
    button->setGeometry(Editor->width() - width, 0, width, Editor->height());
    // Keeps the text from running underneath the button.
    Editor->setTextMargins(0, 0, width, 0);
    // The button belongs to the cell being edited, whichever column the grid last
    // reported as focused.
    QPointer<TField> field;
    if (const QModelIndex current = View()->currentIndex(); current.isValid() && size_t(current.column()) < Columns().size())
        field = Columns()[size_t(current.column())].Field;
    // The field is held by a QPointer, so one destroyed before the click is null here and the
    // selection is left as it is. Exceptions are caught and shown because they must not travel
    // through Qt's signal dispatch.
    connect(button, &QToolButton::clicked, this, [this, field] {
        try {
            if (field)
                SetSelectedField(field);
            EditButtonClick();
        } catch (const std::exception &error) {
            ShowDataError(QString::fromUtf8(error.what()));
        }
    });
    // The editor is sized after it is made.
    Editor->installEventFilter(this);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
}

// ---- the edit button

void TSQLiteDBGrid::EditButtonClick()
{
    if (IsFilterRowFocused())
        return;
    TField *field = SelectedField();
    if (!field)
        return;
    // Tested before the type, so an integer column that is a foreign key opens the picker and not
    // the calculator.
    if (IsSingleColumnForeignKey(field)) {
        PickReferencedValue(field);
        return;
    }
    OpenValueEditor(field);
}

// Chooses the editor by type and, for text and BLOB fields, by content. A type that matches no
// branch opens nothing.
void TSQLiteDBGrid::OpenValueEditor(TField *Field)
{
    auto *sql = qobject_cast<TDLSQLDataSet *>(Field->DataSet());
    // A cell that holds JSON opens in the JSON editor, in the form it is stored in.
    TJsonFieldStorage storage = jfText;
    // Besides answering, this sets storage, which is then handed to EditJson; it must therefore
    // run before that call. NULL cells and datasets of another class count as not JSON.
    const auto holdsJSON = [&] {
        if (Field->IsNull() || !sql)
            return false;
        // The full value is asked for before detection, so that the JSON test does not judge a
        // part of it. A row still being inserted is not in the table yet and has nothing to fetch.
        if (sql->State() != Jorv::System::dsInsert)
            sql->RequestFullData(Field);
        return sql->Database() && TfrmJsonView::DetectStorage(Field, sql->Database(), storage);
    };
    const Jorv::System::TFieldType type = Field->DataType();
    if (IsTextValueField(type)) {
        if (holdsJSON())
            TfrmJsonView::EditJson(Field, sql->Database(), storage);
        else
            TfrmMemoView::EditText(Field);
    } else if (TfrmCalcView::IsNumericField(Field)) {
        TfrmCalcView::EditNumber(Field);
    } else if (type == Jorv::System::ftBlob) {
        // Asked for here as well, because the image test and the BLOB editor need the whole value
        // even when the JSON test does not get that far.
        if (sql && sql->State() != Jorv::System::dsInsert)
            sql->RequestFullData(Field);
        if (holdsJSON())
            TfrmJsonView::EditJson(Field, sql->Database(), storage);
        else if (UI::ImageTools()->IsSupportedImage(Field))
            TfrmImageView::EditImage(Field);
        else
            TfrmBlobView::EditBlob(Field);
    } else if (type == Jorv::System::ftGraphic) {
        TfrmImageView::EditImage(Field);
    }
}

void TSQLiteDBGrid::PickReferencedValue(TField *Field)
{
    auto *dataSet = qobject_cast<TDLSQLDataSet *>(Field->DataSet());
    if (!dataSet)
        return;
    const QString column = ColumnOfField(Field);
    // Every key of which the column is the only child, one after the other.
    const std::vector<TForeignKeyData> keys = FForeignKeys;
    // The loop walks a copy because the picker runs in between, and a reload of the keys meanwhile
    // would clear the member it would otherwise be walking.
    for (const TForeignKeyData &key : keys) {
        if (key.ChildColumns.size() != 1 || !Jorv::Data::SameIdentifier(key.ChildColumns.first(), column))
            continue;
        // Read again for each key, so a second picker starts from the value the first one stored.
        Jorv::System::Variant value = Field->AsVariant();
        const QString parentColumn = ReferencedColumn(dataSet, key);
        if (parentColumn.isEmpty())
            continue;
        if (!TfrmTableValueSelector::SelectTableValue(dataSet->Database(), ParentTableName(key), parentColumn, value))
            continue;
        // The dataset goes into editing only after a value was picked; a picker that answers false
        // leaves the record alone and the next key is tried.
        if (dataSet->State() != Jorv::System::dsEdit && dataSet->State() != Jorv::System::dsInsert)
            dataSet->Edit();
        Field->SetAsVariant(value);
    }
}

QString TSQLiteDBGrid::ParentTableName(const TForeignKeyData &Key)
{
    return Jorv::Data::QuoteRawQualifiedName(Key.ParentSchema, Key.ParentTable);
}

QString TSQLiteDBGrid::ReferencedColumn(TDLSQLDataSet *DataSet, const TForeignKeyData &Key)
{
    // The first parent column is enough, since PickReferencedValue passes only keys with a single
    // child column.
    if (!Key.ParentColumns.isEmpty())
        return Key.ParentColumns.first();
    // A key that names no parent column refers to the parent's primary key.
    const QString sql = QStringLiteral("select name from %1 where pk = 1 and (select count(*) from %1 where pk > 0) = 1")
                            .arg(QStringLiteral("pragma_table_info(%1, %2)")
                                     .arg(SQLTextLiteral(Key.ParentTable),
                                          SQLTextLiteral(Jorv::Data::SchemaOrMain(Key.ParentSchema))));
    const QString name = DataSet->Database()->GetStringValue(sql);
    return name.isEmpty() ? QStringLiteral("rowid") : name;
}

} // namespace Stelvane
