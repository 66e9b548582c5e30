/*
 * Keeps a dataset's rows in a store of its own and fills it from delimited text. Columns come from
 * the fields: CreateDataSet turns them into definitions, and InternalInitFieldDefs falls back on
 * it. A load closes the dataset, detects fields, opens it and only then reads rows.
 */
#include "Data/MemDataSet.h"

#include "Data/MemDataSetData.h"
#include "Data/TextImport.h"
#include "System/Platform/Fields.h"

#include <QMetaMethod>

namespace Jorv::Data {

TDLMemDataSet::TDLMemDataSet(QObject *AOwner)
    : TDLDataSet(AOwner)
{}

TDLMemDataSet::~TDLMemDataSet()
{
    // Must happen here: once this body ends, virtual calls no longer reach this class's overrides.
    Close();
}

void TDLMemDataSet::CreateDataSet()
{
    FieldDefs().Clear();
    for (int i = 0; i < FieldCount(); ++i) {
        System::TField *field = Fields()[i];
        FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    }
}

void TDLMemDataSet::InternalInitFieldDefs()
{
    if (FieldDefs().Count() > 0)
        return;
    CreateDataSet();
}

std::unique_ptr<TDLDataSetData> TDLMemDataSet::CreateDataSetData()
{
    return std::make_unique<TDLMemDataSetData>(this);
}

void TDLMemDataSet::LoadFromDelimitedText(QIODevice &Stream, const System::TEncoding &Encoding, QChar Delimiter,
                                          QChar DecimalSeparator)
{
    try {
        Close();
        TTextImporter importer;
        importer.SetIgnoreErrors(false);
        FieldDefs().Clear();
        Fields().Clear();
        importer.DetectFields(*this, Stream, true, Delimiter, DecimalSeparator, Encoding, true);
        const int createTable = metaObject()->indexOfMethod("CreateTable()");
        // indexOfMethod gives -1 when no such method exists, and the step is skipped.
        if (createTable >= 0)
            metaObject()->method(createTable).invoke(this, Qt::DirectConnection);
        Open();
        importer.LoadDataSet(*this, Stream, Delimiter, DecimalSeparator, Encoding, true);
        First();
    } catch (...) {
        // A row still being inserted or edited is dropped before the exception goes on to the
        // caller.
        if (State() == System::dsInsert || State() == System::dsEdit)
            Cancel();
        throw;
    }
}

} // namespace Jorv::Data
