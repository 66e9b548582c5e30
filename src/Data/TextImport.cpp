/*
 * Turns delimited text into dataset records or insert statements. DetectFields reads the text
 * once, narrows the possible types of each column cell by cell and rebuilds the dataset's fields
 * from what is left. LoadDataSet and SQLImport both run Import, which parses numbers with the
 * chosen decimal separator and hands each row to a target: one appends it to the dataset, the
 * other passes a parameterised insert to a callback. Each pass rewinds the stream, which must
 * therefore be seekable. FCanceled is shared: once the progress handler cancels, these three
 * methods return at once.
 */
#include "Data/TextImport.h"

#include "Data/DataSet.h"
#include "Data/QuoteTools.h"
#include "Data/SQLLiterals.h"
#include "Data/TextParsers.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/NumberText.h"

#include <QCoreApplication>
#include <QIODevice>

#include <memory>

// The text is read twice, detection and import, each time as a stream of characters
// through the parser; no copy of the whole text is made. Values reach SQL only as
// parameters, so a cell can never change the statement.

namespace Jorv::Data {

using System::TDataSet;
using System::TField;
using System::TFieldType;
using System::TFieldTypes;
using System::Variant;

namespace {

// Detection reports after this many rows read, the import after this many rows written; skipped
// rows do not count towards it.
constexpr int ProgressRows = 1024;

QString Tr(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

System::TFormatSettings NumberSettings(QChar DecimalSeparator)
{
    System::TFormatSettings settings = System::TFormatSettings::User();
    settings.DecimalSeparator = DecimalSeparator;
    // The two separators must differ, or a text such as 1.234 could be read both ways. A decimal
    // separator other than the dot gets the dot for thousands.
    settings.ThousandSeparator = DecimalSeparator == u'.' ? QChar(u',') : QChar(u'.');
    return settings;
}

// Only a to z fold: header names are compared as the dataset's field list compares
// plain names.
QString UpperAscii(const QString &Text)
{
    QString result = Text;
    for (QChar &c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return result;
}

// The header's texts, each made unique without regard to letter case by "_1", "_2", ...
QStringList UniqueNames(const TVariantArray &Header)
{
    QStringList names;
    QStringList folded;
    for (const Variant &value : Header) {
        const QString base = value.IsNull() ? QString() : value.AsString();
        QString name = base;
        // Each suffix is tested against all names given so far: the header a, A, a becomes a, A_1,
        // a_2, since the third name finds both A and A_1 taken.
        for (int n = 1; folded.contains(UpperAscii(name)); ++n)
            name = QStringLiteral("%1_%2").arg(base).arg(n);
        names << name;
        folded << UpperAscii(name);
    }
    return names;
}

// Of all field types, only these receive an empty text from TDataSetTarget.
bool IsTextFieldType(TFieldType Type)
{
    return Type == System::ftString || Type == System::ftMemo || Type == System::ftWideString
           || Type == System::ftWideMemo;
}

// Import parses a cell into a 64-bit integer for these types, and TSQLTarget writes TRUE and FALSE
// as 1 and 0 for them.
bool IsIntegerFieldType(TFieldType Type)
{
    return Type == System::ftSmallint || Type == System::ftInteger || Type == System::ftWord
           || Type == System::ftLargeint || Type == System::ftShortint || Type == System::ftByte
           || Type == System::ftLongWord;
}

bool IsFloatFieldType(TFieldType Type)
{
    return Type == System::ftFloat || Type == System::ftSingle || Type == System::ftExtended;
}

// Digits and thousands separators with an optional sign first and at least one digit.
bool LooksLikeGroupedInteger(const QString &Text, QChar Thousands)
{
    qsizetype i = Text.startsWith(u'+') || Text.startsWith(u'-') ? 1 : 0;
    bool digit = false;
    for (; i < Text.size(); ++i) {
        // isDigit accepts the digits of other scripts too; the limit of 128 leaves 0 to 9. The
        // places of the separators are not checked, so with a comma 1,2,3 passes as well as 1,234.
        if (Text.at(i).isDigit() && Text.at(i).unicode() < 128)
            digit = true;
        else if (Text.at(i) != Thousands)
            return false;
    }
    return digit;
}

// Removes the candidate types that cannot hold this cell. A removed type does not come back, so
// one cell that is no number rules the number types out for the whole column. A null cell leaves
// everything as it was.
void Narrow(TFieldInfo &Info, const Variant &Value, const System::TFormatSettings &Settings)
{
    if (Value.IsNull())
        return;
    const QString text = Value.AsString();
    // The longest text becomes the size of a string field; a length still 0 at the end tells
    // CreateDetectedField that no cell held any characters.
    Info.MaxLength = std::max(Info.MaxLength, int(text.size()));
    if (text.isEmpty()) {
        Info.FieldTypes = Info.FieldTypes * TFieldTypes{System::ftWideString, System::ftWideMemo};
        return;
    }
    // A blob literal replaces the whole set, whatever earlier rows had left in it.
    if (IsBlobLiteral(text)) {
        Info.FieldTypes = TFieldTypes{System::ftBlob};
        return;
    }
    double number;
    qint64 integer;
    // The digits 1 and 0 do not count as booleans, so a column of them ends up as ftLargeint.
    if (Info.FieldTypes.Contains(System::ftBoolean)
        && text.compare(u"TRUE", Qt::CaseInsensitive) != 0 && text.compare(u"FALSE", Qt::CaseInsensitive) != 0)
        Info.FieldTypes -= System::ftBoolean;
    if (Info.FieldTypes.Contains(System::ftFloat) && !TryStrToFloatLenient(text, number, Settings))
        Info.FieldTypes -= System::ftFloat;
    if (Info.FieldTypes.Contains(System::ftLargeint) && !TryStrToInt64Grouped(text, integer, Settings))
        Info.FieldTypes -= System::ftLargeint;
    // Leading zeros keep a value text (codes, postal numbers), and so does an integer
    // beyond 64 bits, which a float would round.
    const bool leadingZero = text.startsWith(u'0') && text.size() > 1 && !text.contains(Settings.DecimalSeparator);
    // With a dot as decimal separator, 007 loses both number types, while 0 and 0.5 keep ftFloat.
    // 9223372036854775808 is one more than a qint64 holds, so it looks like an integer but fails
    // to parse and stays text too.
    if (leadingZero
        || (LooksLikeGroupedInteger(text, Settings.ThousandSeparator) && !TryStrToInt64Grouped(text, integer, Settings))) {
        Info.FieldTypes -= System::ftLargeint;
        Info.FieldTypes -= System::ftFloat;
    }
}

TField *CreateDetectedField(TDataSet &DataSet, const TFieldInfo &Info)
{
    if (DataSet.FindField(Info.FieldName))
        throw System::EDatabaseError(Tr("Error: duplicate field name: '%1'").arg(Info.FieldName));
    const TFieldTypes types = Info.FieldTypes;
    TFieldType type;
    int size = 0;
    // Null cells rule out no type, so a column of nothing else still has every candidate and would
    // turn boolean further down. This test comes first and makes it a string of 50 characters.
    if (types.Contains(System::ftWideString) && Info.MaxLength == 0) {
        type = System::ftWideString;
        size = 50;
    } else if (types.Contains(System::ftBoolean)) {
        type = System::ftBoolean;
    } else if (types.Contains(System::ftLargeint)) {
        // Tested before ftFloat because whole numbers fit both: a column of 1 and 2 becomes
        // ftLargeint, while 1 and 2.5, read with a decimal dot, leave only ftFloat of the two.
        type = System::ftLargeint;
    } else if (types.Contains(System::ftFloat)) {
        type = System::ftFloat;
    } else if (types.Contains(System::ftWideString)) {
        type = System::ftWideString;
        size = Info.MaxLength;
    } else if (types.Contains(System::ftBlob)) {
        type = System::ftBlob;
    } else if (types.Contains(System::ftWideMemo)) {
        // Reached when automatic detection is off and ftWideMemo is the sole candidate. With
        // detection on, ftWideString is present whenever ftWideMemo is, and it is tested earlier.
        type = System::ftWideMemo;
    } else {
        type = System::ftMemo;
    }
    TField *field = System::CreateFieldOfClass(System::DefaultFieldClass(type), &DataSet);
    field->SetFieldName(Info.FieldName);
    if (size > 0)
        field->SetSize(size);
    field->SetFieldType(type);
    field->SetFieldKind(System::fkData);
    field->SetDataSet(&DataSet);
    return field;
}

std::unique_ptr<TTextParser> OpenParser(QIODevice &Stream, QChar Delimiter, const System::TEncoding &Encoding)
{
    // An earlier pass leaves the stream moved, so each parser starts again from the first byte.
    Stream.seek(0);
    return TTextParser::CreateFor(Delimiter, Stream, Encoding);
}

// Switches a dataset's controls off for a scope.
class TControlsOff
{
public:
    // The destructor also runs when an exception leaves the scope, so a failed import does not
    // keep the controls disabled.
    explicit TControlsOff(TDataSet &DataSet) : FDataSet(DataSet) { FDataSet.DisableControls(); }
    ~TControlsOff() { FDataSet.EnableControls(); }

private:
    TDataSet &FDataSet;
};

} // namespace

// Where the rows go.
class TTextImporter::TTarget
{
public:
    virtual ~TTarget() = default;
    // Names and Values pair up by position, and Values may be shorter or longer than Names. An
    // implementation reports a failed row by throwing; Import then records it or ends the import.
    virtual void WriteRow(const QStringList &Names, const TVariantArray &Values) = 0;
};

// Writes each row as one appended record. A throw before the end of Post cancels the record, so
// the next row does not start on top of a half-filled one.
class TTextImporter::TDataSetTarget : public TTarget
{
public:
    explicit TDataSetTarget(TDataSet &DataSet) : FDataSet(DataSet) {}

    void WriteRow(const QStringList &Names, const TVariantArray &Values) override
    {
        FDataSet.Append();
        try {
            const qsizetype count = std::min(Names.size(), Values.size());
            for (qsizetype i = 0; i < count; ++i) {
                TField *field = FDataSet.FindField(Names.at(i));
                if (!field)
                    continue;
                const Variant &value = Values.at(i);
                // A blank cell leaves a field that is not text untouched in the new record. A text
                // field goes on to the branches below, where null clears it and an empty text is
                // stored as such.
                const bool blank = value.IsNull() || value.IsEmpty()
                                   || (value.Type() == System::varString && value.AsString().isEmpty());
                if (blank && !IsTextFieldType(field->DataType()))
                    continue;
                // The literal test comes before the field type matters, so its bytes are set on
                // whatever field the column has. In the float branch, a value that is still text
                // is one Import could not parse with the chosen separators; it gets a second try
                // in the user's own format.
                if (value.Type() == System::varString && IsBlobLiteral(value.AsString()))
                    field->SetAsBytes(SQLValueTextToBytes(value.AsString()));
                else if (value.IsNull())
                    field->Clear();
                else if (IsFloatFieldType(field->DataType()))
                    field->SetAsFloat(value.Type() == System::varString
                                          ? System::StrToFloat(value.AsString(), System::TFormatSettings::User())
                                          : value.AsDouble());
                else
                    field->SetAsVariant(value);
            }
            FDataSet.Post();
        } catch (...) {
            FDataSet.Cancel();
            throw;
        }
        // Runs only after the record is posted, and only for a TDLDataSet; for another dataset
        // class the cast gives null.
        if (auto *dataSet = qobject_cast<TDLDataSet *>(&FDataSet))
            dataSet->DiscardData(TFieldTypes{System::ftBlob, System::ftGraphic});
    }

private:
    TDataSet &FDataSet;
};

// Writes each row by passing an insert statement and its parameters to the callback. The dataset
// is only asked for its fields, whose types steer how some values are bound; no record is added to
// it here.
class TTextImporter::TSQLTarget : public TTarget
{
public:
    TSQLTarget(TDataSet &DataSet, const QString &TableName, const TSQLCallbackEvent &Callback)
        : FDataSet(DataSet), FTableName(TableName), FOnCallback(Callback)
    {}

    void WriteRow(const QStringList &Names, const TVariantArray &Values) override
    {
        // Every row of a file names the same columns: the statement and the fields are
        // looked up once, not for each of a million rows.
        if (Names != FNames || FParams.Count() != Names.size())
            Prepare(Names);
        // The parameters are kept from row to row and each gets its type and value anew.
        System::TParams &params = FParams;
        // The loop runs over the names, so each question mark gets a value: two values under three
        // names bind NULL to the third, and values beyond the last name are dropped.
        for (qsizetype i = 0; i < Names.size(); ++i) {
            System::TParam *param = params.Items(int(i));
            const Variant &value = i < Values.size() ? Values.at(i) : FNull;
            // Null when the dataset lacks the name. The column is still part of the insert, and
            // the type of its parameter then follows from the value alone.
            const TField *field = FFields.at(i);
            const QString text = value.Type() == System::varString ? value.AsString() : QString();
            if (value.IsNull() || value.IsEmpty()) {
                param->SetDataType(System::ftWideString);
                param->SetValue(Variant::Null());
            } else if (value.Type() == System::varString && field
                       && (IsIntegerFieldType(field->DataType()) || field->DataType() == System::ftBoolean)
                       && (text.compare(u"TRUE", Qt::CaseInsensitive) == 0
                           || text.compare(u"FALSE", Qt::CaseInsensitive) == 0)) {
                // Only integer and boolean fields turn these words into numbers; in a text column
                // TRUE stays the text TRUE.
                param->SetDataType(System::ftLargeint);
                param->SetValue(Variant(qint64(text.compare(u"TRUE", Qt::CaseInsensitive) == 0 ? 1 : 0)));
            } else if (value.Type() >= System::varShortInt && value.Type() <= System::varUInt64) {
                // The test is a range over the variant type codes and depends on their order. The
                // integers Import has parsed arrive here.
                param->SetDataType(System::ftLargeint);
                param->SetValue(Variant(value.AsInt64()));
            } else if (value.Type() == System::varSingle || value.Type() == System::varDouble
                       || value.Type() == System::varCurrency) {
                param->SetDataType(System::ftFloat);
                param->SetValue(Variant(value.AsDouble()));
            } else if (value.Type() == System::varString && IsBlobLiteral(text)) {
                param->SetDataType(System::ftBlob);
                param->SetValue(Variant::ByteArray(SQLValueTextToBytes(text)));
            } else {
                // A text Import could not parse as a number is bound as text, even for a number
                // field; no second attempt is made as in TDataSetTarget.
                param->SetDataType(System::ftWideString);
                param->SetValue(Variant(value.AsString()));
            }
        }
        FOnCallback(FSQL, params);
    }

private:
    // Builds the statement, the field list and one parameter for each name, all in the order of
    // Names, because WriteRow addresses them by the same index. For the names A and B in table T
    // the result is insert into T(A, B) values(?, ?), with the names quoted.
    void Prepare(const QStringList &Names)
    {
        QStringList columns;
        QStringList marks;
        FFields.clear();
        for (const QString &name : Names) {
            FFields.append(FDataSet.FindField(name));
            columns << QuoteIdentifierAlways(name);
            marks << QStringLiteral("?");
        }
        FParams.Clear();
        for (qsizetype i = 0; i < Names.size(); ++i)
            FParams.AddParam();
        // The call of arg with three strings fills all places in one pass, so a table or column
        // name that itself contains %2 is not filled in again.
        FSQL = QStringLiteral("insert into %1(%2) values(%3)")
                   .arg(RequoteQualifiedName(FTableName), columns.join(QStringLiteral(", ")),
                        marks.join(QStringLiteral(", ")));
        // Set last: if a step above throws, the names still differ and the next row prepares
        // again.
        FNames = Names;
    }

    TDataSet &FDataSet;
    QString FTableName;
    TSQLCallbackEvent FOnCallback;
    QStringList FNames;
    QList<const TField *> FFields; // Not owned: the dataset's, null for a name it lacks.
    QString FSQL;
    System::TParams FParams;
    const Variant FNull = Variant::Null(); // for a row shorter than its header
};

TTextImporter::TTextImporter() = default;
TTextImporter::~TTextImporter() = default;

// Calls the progress handler and returns false once a cancel was requested. The flag is only ever
// set here, so a later call that does not ask to cancel cannot undo it.
bool TTextImporter::Progress(const QString &Message)
{
    bool cancel = false;
    FOnProgress(this, Message, cancel);
    if (cancel)
        FCanceled = true;
    return !FCanceled;
}

void TTextImporter::DetectFields(TDataSet &DataSet, QIODevice &Stream, bool AutoDetect, QChar Delimiter,
                                 QChar DecimalSeparator, const System::TEncoding &Encoding, bool HasFieldNames)
{
    if (FCanceled)
        return;
    const System::TFormatSettings settings = NumberSettings(DecimalSeparator);
    std::unique_ptr<TTextParser> parser = OpenParser(Stream, Delimiter, Encoding);
    TVariantArray values;
    parser->ReadValues(values);

    // The first row fixes the number of columns, header or not; extra cells in longer rows below
    // are ignored.
    TFieldInfoArray infos(values.size());
    const QStringList headerNames = HasFieldNames ? UniqueNames(values) : QStringList();
    const TFieldTypes candidates = AutoDetect
        ? TFieldTypes{System::ftBoolean, System::ftFloat, System::ftWideString, System::ftLargeint, System::ftWideMemo}
        : TFieldTypes{System::ftWideMemo};
    for (qsizetype i = 0; i < infos.size(); ++i) {
        infos[i].FieldName = HasFieldNames ? headerNames.at(i) : QStringLiteral("Field_%1").arg(i + 1);
        infos[i].FieldTypes = candidates;
    }
    auto narrowRow = [&](const TVariantArray &row) {
        for (qsizetype i = 0; i < std::min(row.size(), infos.size()); ++i)
            Narrow(infos[i], row.at(i), settings);
    };
    if (AutoDetect) {
        // Without a header the first row is data and has to take part in the detection.
        if (!HasFieldNames)
            narrowRow(values);
        int rowsRead = 1;
        // A row that cannot be read counts for nothing here; bytes that cannot be
        // decoded end detection, and the import that follows reports them.
        while (!parser->Eof()) {
            try {
                parser->ReadValues(values);
            } catch (const System::EEncodingError &) {
                break;
            }
            if (values.isEmpty() && parser->Eof())
                break;
            narrowRow(values);
            // A cancel returns before the dataset is touched, so its former fields remain.
            if (++rowsRead % ProgressRows == 0
                && !Progress(Tr("Detecting fields, %1 lines read").arg(rowsRead)))
                return;
        }
    }

    // All reading is done by now; from here on the old field definitions are replaced. The dataset
    // stays closed afterwards, and LoadDataSet opens it.
    TControlsOff controlsOff(DataSet);
    DataSet.Close();
    DataSet.FieldDefs().Clear();
    DataSet.Fields().Clear();
    for (const TFieldInfo &info : infos)
        CreateDetectedField(DataSet, info);
}

void TTextImporter::LoadDataSet(TDataSet &DataSet, QIODevice &Stream, QChar Delimiter, QChar DecimalSeparator,
                                const System::TEncoding &Encoding, bool SkipFirstRow)
{
    if (FCanceled)
        return;
    DataSet.Open();
    TControlsOff controlsOff(DataSet);
    TDataSetTarget target(DataSet);
    Import(target, DataSet, Stream, Delimiter, DecimalSeparator, Encoding, SkipFirstRow);
}

void TTextImporter::SQLImport(TDataSet &DataSet, QIODevice &Stream, const QString &TableName, QChar Delimiter,
                              QChar DecimalSeparator, const System::TEncoding &Encoding, bool SkipFirstRow)
{
    if (FCanceled)
        return;
    TSQLTarget target(DataSet, TableName, FOnSQLCallback);
    Import(target, DataSet, Stream, Delimiter, DecimalSeparator, Encoding, SkipFirstRow);
}

// Reads the records one by one, converts number cells for the field they go to and passes each row
// to Target. Field names come from the header, or from the visible fields in their order when
// there is none.
void TTextImporter::Import(TTarget &Target, TDataSet &DataSet, QIODevice &Stream, QChar Delimiter,
                           QChar DecimalSeparator, const System::TEncoding &Encoding, bool SkipFirstRow)
{
    const System::TFormatSettings settings = NumberSettings(DecimalSeparator);
    std::unique_ptr<TTextParser> parser = OpenParser(Stream, Delimiter, Encoding);
    int imported = 0;
    int skipped = 0;
    // Counts records, with the header and blank rows included, and serves as the line number in
    // error messages.
    int recordNo = 0;

    auto rowFailed = [&](const QString &message) {
        const QString line = Tr("Line %1: %2").arg(recordNo).arg(message);
        // The callers are catch blocks, and an exception thrown there is not caught by the other
        // handlers of the same try, so this one ends the import. Rows already written are not
        // taken back here.
        if (!FIgnoreErrors)
            throw System::EDatabaseError(line);
        FErrors << line;
        ++skipped;
    };

    QStringList names;
    TVariantArray values;
    if (SkipFirstRow) {
        recordNo = 1;
        try {
            parser->ReadValues(values);
            // The same function named the fields in DetectFields, so a header with duplicates
            // leads to the same suffixed names in both passes.
            names = UniqueNames(values);
        } catch (const System::EEncodingError &) {
            // A decoding failure ends the import even when errors are to be ignored. The read in
            // the main loop stands outside its try block with the same effect.
            throw;
        } catch (const std::exception &e) {
            rowFailed(QString::fromUtf8(e.what()));
        }
    } else {
        for (int i = 0; i < DataSet.Fields().Count(); ++i) {
            if (DataSet.Fields()[i]->Visible())
                names << DataSet.Fields()[i]->FieldName();
        }
    }

    // The fields of the names, looked up once for all rows.
    QList<const TField *> namedFields;
    namedFields.reserve(names.size());
    for (const QString &name : std::as_const(names))
        namedFields.append(DataSet.FindField(name));

    while (!FCanceled && !parser->Eof()) {
        parser->ReadValues(values);
        ++recordNo;
        if (values.isEmpty()) {
            // A last record that could not be read is reported like any other.
            if (parser->Eof() && parser->LastError().isEmpty())
                break;
            FErrors << Tr("Line %1: %2").arg(recordNo).arg(parser->LastError());
            ++skipped;
            continue;
        }
        // A blank line is passed over without counting as skipped, though its record number is
        // used up.
        if (values.size() == 1 && VariantToTextOrEmpty(values.at(0)).trimmed().isEmpty())
            continue;
        try {
            for (qsizetype i = 0; i < std::min(values.size(), names.size()); ++i) {
                const TField *field = namedFields.at(i);
                if (!field || values.at(i).IsNull())
                    continue;
                const QString text = values.at(i).AsString();
                double number;
                qint64 integer;
                // The conversion uses the separators of the text, not the user's: with a decimal
                // comma, 1,5 reaches the target as the number 1.5. A cell that does not parse
                // stays text, and the target decides what becomes of it.
                if (IsFloatFieldType(field->DataType()) && TryStrToFloatLenient(text, number, settings))
                    values[i] = Variant(number);
                else if (IsIntegerFieldType(field->DataType()) && TryStrToInt64Grouped(text, integer, settings))
                    values[i] = Variant(integer);
            }
            Target.WriteRow(names, values);
            ++imported;
            // The result can be ignored because the loop condition tests FCanceled before the next
            // read.
            if (imported % ProgressRows == 0)
                Progress(Tr("%1 rows imported, %2 rows skipped").arg(imported).arg(skipped));
        } catch (const System::Exception &e) {
            rowFailed(e.Message());
        } catch (const std::exception &e) {
            rowFailed(QString::fromUtf8(e.what()));
        }
    }
    // Gives the final totals, which the report after each 1,024 rows would mostly miss: 1,500 rows
    // bring one call at 1,024 and this one.
    if (!FCanceled)
        Progress(Tr("%1 rows imported, %2 rows skipped").arg(imported).arg(skipped));
}

} // namespace Jorv::Data
