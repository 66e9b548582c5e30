/*
 * Gives a dataset its persistent fields before a grid shows it. The dataset is closed and cleared,
 * its definitions are copied into plain records, and a list of names is settled from the column
 * order or from those definitions. One field is then made for each name that has a definition,
 * plus a calculated one for the record number. The dataset is opened on these fields and put on
 * its first row; should that fail, the fields are dropped and it opens with its own.
 */
#include "Controls/DBGrid.h"

#include "Data/BufferedData.h"
#include "Data/DataSetData.h"
#include "Data/FloatField.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/WideStringField.h"

namespace Jorv::Controls {

using System::TDataSet;
using System::TField;

namespace {

// The dataset's field definitions made afresh from its prepared statement, as the
// dataset makes them when it opens, without running the statement.
struct TDBGridFieldDefsUpdate : TDataSet
{
    // Naming the member through the derived struct passes the access check for a protected member,
    // while the pointer can still be applied to a dataset of another class. No object of this
    // struct is needed.
    static void Run(TDataSet &DataSet) { (DataSet.*&TDBGridFieldDefsUpdate::InitFieldDefs)(); }
};

void DBGridFieldsUpdateDefinitions(TDataSet &DataSet)
{
    TDBGridFieldDefsUpdate::Run(DataSet);
}

// What a field needs of its definition.
struct TFieldsDefinition
{
    QString Name;
    System::TFieldType DataType = System::ftUnknown;
    int Size = 0;
    bool ReadOnly = false;
    bool Hidden = false;
    // Stays at -1 when the definition is not a TSQLiteFieldDef and so tells no scale.
    int Scale = -1;
    bool Known = false;
};

// The records are copies, so they stay usable while the dataset is closed, cleared and opened
// again.
std::vector<TFieldsDefinition> ReadFieldsDefinitions(TDataSet *DataSet)
{
    std::vector<TFieldsDefinition> definitions;
    System::TFieldDefs &defs = DataSet->FieldDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        System::TFieldDef *def = defs[i];
        TFieldsDefinition definition;
        definition.Name = def->Name();
        definition.DataType = def->DataType();
        definition.Size = def->Size();
        definition.ReadOnly = def->Attributes().testFlag(System::faReadonly);
        definition.Hidden = def->Attributes().testFlag(System::faHiddenCol);
        if (auto *sqlite = dynamic_cast<SQLite3::TSQLiteFieldDef *>(def))
            definition.Scale = sqlite->Scale();
        definition.Known = true;
        definitions.push_back(definition);
    }
    return definitions;
}

// Case is ignored and the first match wins. The result points into the vector, so it holds only as
// long as the vector is left unchanged.
const TFieldsDefinition *FindFieldsDefinition(const std::vector<TFieldsDefinition> &Definitions,
                                              const QString &Name)
{
    for (const TFieldsDefinition &definition : Definitions)
        if (definition.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &definition;
    return nullptr;
}

void CreateRecNoField(TDataSet *DataSet)
{
    auto *field = new System::TLargeintField(DataSet);
    field->SetFieldName(Data::RecNoFieldName);
    field->SetFieldKind(System::fkCalculated);
    field->SetDisplayLabel(QStringLiteral("RecNo"));
    field->SetReadOnly(true);
    field->SetDataSet(DataSet);
}

void CreateDefinedField(TDataSet *DataSet, const TFieldsDefinition &Definition, bool Visible)
{
    System::TFieldClass cls = Data::TDLBufferedData::SupportedTypes().Contains(Definition.DataType)
                                  ? DataSet->GetFieldClass(Definition.DataType)
                                  : nullptr;
    // A type the buffer does not support, or one without a class, falls back to a wide string
    // field.
    TField *field = cls ? System::CreateFieldOfClass(cls, DataSet) : new Data::TDLWideStringField(DataSet);
    field->SetFieldType(Definition.DataType);
    if (Definition.Size > 0)
        field->SetSize(Definition.Size);
    // A scale of 2 gives the format "0.00"; 0 and -1 leave the format alone. A currency field also
    // passes the cast to TFloatField, hence the second test.
    if (Definition.Scale > 0) {
        const QString format = QStringLiteral("0.") + QString(Definition.Scale, u'0');
        if (auto *real = qobject_cast<System::TFloatField *>(field);
            real && !qobject_cast<System::TCurrencyField *>(field))
            real->SetDisplayFormat(format);
    }
    if (auto *real = qobject_cast<Data::TDLFloatField *>(field))
        real->SetScale(Definition.Scale);
    else if (auto *money = qobject_cast<Data::TDLCurrencyField *>(field))
        money->SetScale(Definition.Scale);
    field->SetFieldName(Definition.Name);
    field->SetReadOnly(Definition.ReadOnly);
    field->SetVisible(Visible);
    field->SetDataSet(DataSet);
}

} // namespace

void CreateDataSetFields(TDataSet *DataSet, const QStringList *ColumnOrder, const QString &ExtraFieldNames,
                         bool AddRecNo)
{
    if (!DataSet)
        return;
    DataSet->DisableControls();
    // Pairs with DisableControls on every way out, also when opening the dataset throws.
    struct TEnable
    {
        TDataSet *DataSet;
        ~TEnable() { DataSet->EnableControls(); }
    } enable{DataSet};

    DataSet->Close();
    DataSet->Fields().Clear();
    // The definitions come from the prepared statement: opening the dataset for them
    // would run its statement once more than the grid needs (the whole of it, for an
    // aggregate). A dataset that only learns its columns by opening is opened.
    DBGridFieldsUpdateDefinitions(*DataSet);
    std::vector<TFieldsDefinition> definitions = ReadFieldsDefinitions(DataSet);
    if (definitions.empty()) {
        DataSet->Open();
        definitions = ReadFieldsDefinitions(DataSet);
        DataSet->Close();
        DataSet->Fields().Clear();
    }

    // One unknown name discards the whole order: with definitions a and b, an order of b, x falls
    // back to a, b. The record number has no definition and is exempt.
    bool useOrder = ColumnOrder != nullptr;
    if (useOrder)
        for (const QString &name : *ColumnOrder)
            if (name.compare(Data::RecNoFieldName, Qt::CaseInsensitive) != 0
                && !FindFieldsDefinition(definitions, name))
                useOrder = false;
    // An empty order counts as none; otherwise it would give a dataset without columns.
    const bool ordered = useOrder && !ColumnOrder->isEmpty();
    QStringList names;
    if (ordered) {
        names = *ColumnOrder;
    } else {
        // AddRecNo matters only here, since a column order names the record number itself.
        if (AddRecNo)
            names.append(Data::RecNoFieldName);
        for (const TFieldsDefinition &definition : definitions)
            names.append(definition.Name);
    }
    if (!ExtraFieldNames.isEmpty()) {
        QStringList extra;
        Data::SplitIdentifierList(ExtraFieldNames, extra, u';');
        for (const QString &name : extra)
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
    }
    for (const QString &name : names) {
        if (name.compare(Data::RecNoFieldName, Qt::CaseInsensitive) == 0) {
            CreateRecNoField(DataSet);
            continue;
        }
        // Extra names were not checked against the definitions, so an unknown one is dropped here.
        const TFieldsDefinition *definition = FindFieldsDefinition(definitions, name);
        if (!definition)
            continue;
        // Under an order of just a, an extra name b still gets its field, but a hidden one.
        const bool visible = !definition->Hidden && (!ordered || ColumnOrder->contains(name, Qt::CaseInsensitive));
        CreateDefinedField(DataSet, *definition, visible);
    }
    try {
        DataSet->Open();
    } catch (const std::exception &) {
        // The page shows its result with the fields the dataset makes itself.
        DataSet->Close();
        DataSet->Fields().Clear();
        DataSet->Open();
    }
    DataSet->First();
}

} // namespace Jorv::Controls
