#pragma once

#include "Data/DataSetUtils.h"
#include "System/Platform/FieldType.h"
#include "System/Platform/Method.h"
#include "System/Platform/Params.h"
#include "System/Platform/TextEncoding.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace Jorv::System {
class TDataSet;
class TFormatSettings;
}

namespace Jorv::Data {

class TTextImporter;
class TTextParser;

// Sender, the message, and a flag the handler sets to stop.
using TImportProgressEvent = System::TMethod<TTextImporter *, const QString &, bool &>;
// One INSERT statement and its parameters, freed once the handler returns.
using TSQLCallbackEvent = System::TMethod<const QString &, System::TParams &>;

// One column while the fields are detected.
struct TFieldInfo
{
    QString FieldName;
    System::TFieldTypes FieldTypes;
    int MaxLength = 0;
};
using TFieldInfoArray = QList<TFieldInfo>;

// Turns delimited text (CSV with any delimiter, or TSV) into a dataset's fields and
// rows, or into one parameterized INSERT statement per row.
class TTextImporter
{
public:
    TTextImporter();
    ~TTextImporter();

    void SetOnProgress(const TImportProgressEvent &Value) { FOnProgress = Value; }
    void SetOnSQLCallback(const TSQLCallbackEvent &Value) { FOnSQLCallback = Value; }
    bool IgnoreErrors() const { return FIgnoreErrors; }
    void SetIgnoreErrors(bool Value) { FIgnoreErrors = Value; }
    // Every message logged so far, over all runs.
    const QStringList &Errors() const { return FErrors; }
    bool Canceled() const { return FCanceled; }

    // Creates one field per column of the first row (the dataset is closed and its fields
    // cleared first), named from the header or numbered, typed by what every value
    // allows when AutoDetect. Raises for a duplicate field name.
    void DetectFields(System::TDataSet &DataSet, QIODevice &Stream, bool AutoDetect, QChar Delimiter,
                      QChar DecimalSeparator, const System::TEncoding &Encoding, bool HasFieldNames);
    // Appends every row to the dataset, which it opens.
    void LoadDataSet(System::TDataSet &DataSet, QIODevice &Stream, QChar Delimiter,
                     QChar DecimalSeparator, const System::TEncoding &Encoding, bool SkipFirstRow);
    // Hands one INSERT into TableName per row to OnSQLCallback; values go only into its
    // parameters. The dataset only tells the fields' types.
    void SQLImport(System::TDataSet &DataSet, QIODevice &Stream, const QString &TableName,
                   QChar Delimiter, QChar DecimalSeparator, const System::TEncoding &Encoding,
                   bool SkipFirstRow);

private:
    class TTarget;
    class TDataSetTarget;
    class TSQLTarget;

    void Import(TTarget &Target, System::TDataSet &DataSet, QIODevice &Stream, QChar Delimiter,
                QChar DecimalSeparator, const System::TEncoding &Encoding, bool SkipFirstRow);
    // False when the handler asked to stop.
    bool Progress(const QString &Message);

    TImportProgressEvent FOnProgress;
    bool FIgnoreErrors = false;
    QStringList FErrors;
    bool FCanceled = false;
    TSQLCallbackEvent FOnSQLCallback;
};

} // namespace Jorv::Data
