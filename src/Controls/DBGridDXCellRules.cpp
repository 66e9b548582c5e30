// What a cell shows and which editor shows it. Every function here runs with the
// dataset's active record on the cell's row (TJorvGridDBDataController::WithRecord).
#include "Controls/DBGridDX.h"

#include "Data/DataSet.h"
#include "Data/DataSetData.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/NumberText.h"
#include "System/Platform/Stream.h"
#include "UI/ImageToolsIntf.h"
#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QPalette>

namespace Jorv::Controls {

using System::TField;
using System::TFieldType;
using System::Variant;

namespace {

// Memo types are left out on purpose of this test: they take the text path in CellDisplayText and
// CellProperties, while the four types here lead to the BLOB label, the owner's text or a picture.
bool IsBlobFieldType(TFieldType Type)
{
    return Type == System::ftBytes || Type == System::ftVarBytes || Type == System::ftBlob
           || Type == System::ftGraphic;
}

// Null both for a null Field and for a field of another dataset class, so callers take null as "no
// stored SQLite value to ask for".
SQLite3::TDLSQLDataSet *SQLDataSetOfField(TField *Field)
{
    return Field ? qobject_cast<SQLite3::TDLSQLDataSet *>(Field->DataSet()) : nullptr;
}

QColor ColorOf(UI::TColor Color)
{
    // 0x00BBGGRR.
    const quint32 value = quint32(Color);
    // Red comes from the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // dropped.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

bool IsPictureEditor(TJorvCellEditorKind Kind)
{
    // A range test on the enum: the picture kinds must stay together in its declaration, with
    // ekJPEGImage first and ekTIFFImage last.
    return Kind >= ekJPEGImage && Kind <= ekTIFFImage;
}

bool IsLabelEditor(TJorvCellEditorKind Kind)
{
    return Kind == ekNullLabel || Kind == ekBlobLabel || Kind == ekFilterLabel;
}

TJorvCellProperties *TJorvDBGridDX::EditorProperties(TJorvCellEditorKind Kind) const
{
    // The grid keeps ownership; the pointer is shared by the cells of that kind. Kind is used as
    // the index without a range check.
    return FEditors[size_t(Kind)].get();
}

int TJorvDBGridDX::EffectiveMaxDisplayTextLength() const
{
    // Only -1 asks for the default. A 0 is passed on and turns the cut off in CutCellText.
    return FMaxDisplayTextLength == -1 ? DefaultMaxDisplayTextLength() : FMaxDisplayTextLength;
}

int TJorvDBGridDX::EffectiveMaxCellLines() const
{
    return FMaxCellLines == -1 ? DefaultMaxCellLines() : FMaxCellLines;
}

// Asks the owner's event whether it shows this value as text. With a null Text only the yes or no
// is wanted, and the handler is told so; otherwise it starts from the caller's text, which is
// replaced only when the handler reports the value as handled.
bool TJorvDBGridDX::OwnerShowsBlobAsText(TField *Field, const Variant &Value, QString *Text)
{
    if (!FOnGetBlobDisplayText.IsAssigned())
        return false;
    bool handled = false;
    QString text = Text ? *Text : QString();
    FOnGetBlobDisplayText(this, Field, Value, Text != nullptr, text, handled);
    if (handled && Text)
        *Text = text;
    return handled;
}

Variant TJorvDBGridDX::CellValue(TField *Field)
{
    // The SQL dataset answers with the value as SQLite stored it, whatever the column's
    // type makes of it; its memo fields are read that way too.
    if (SQLite3::TDLSQLDataSet *dataSet = SQLDataSetOfField(Field))
        return dataSet->GetActualValue(Field);
    // Field must not be null here, although the lookup above accepts null.
    return Field->Value();
}

QString TJorvDBGridDX::CellText(TField *Field)
{
    if (SQLite3::TDLSQLDataSet *dataSet = SQLDataSetOfField(Field))
        return dataSet->GetActualDisplayValue(Field);
    return Field->DisplayText();
}

// Builds the text in stages: NULL label, dataset text, currency format, BLOB label or owner's
// text, then the cut. Column must be a valid index, and an exception on the way is swallowed,
// leaving the stage reached so far.
QString TJorvDBGridDX::CellDisplayText(int Column, bool FilterRow)
{
    TField *field = FColumns[size_t(Column)].Field;
    QString text;
    try {
        if (!field)
            return text;
        const Variant value = CellValue(field);
        if (value.IsNull() || value.Type() == System::varEmpty) {
            // An empty filter cell stays blank instead of showing the NULL label.
            if (!FilterRow)
                text = EditorProperties(ekNullLabel)->Text;
            return text;
        }
        text = CellText(field);
        if (field->DataType() == System::ftCurrency && !FilterRow)
            text = CurrencyCellText(Column, value, text);
        if (IsBlobFieldType(field->DataType())) {
            if (!OwnerShowsBlobAsText(field, value, &text))
                text = BlobCellLabel;
        } else if (value.IsArray()) {
            // A value can be a byte array although the column's type is no BLOB type; it gets the
            // label without the owner being asked.
            text = BlobCellLabel;
        }
        const QString whole = text;
        text = CutCellText(text, EffectiveMaxDisplayTextLength());
        // A long text that the dataset holds only the start of is marked as cut too.
        if (text == whole && !text.endsWith(CellTextCutMark)) {
            auto *dataSet = qobject_cast<Data::TDLDataSet *>(field->DataSet());
            const TFieldType type = field->DataType();
            const bool memo = type == System::ftMemo || type == System::ftWideMemo || type == System::ftFmtMemo;
            if (dataSet && memo && !dataSet->HasFullData(field))
                text += CellTextCutMark;
        }
    } catch (const std::exception &) {
        // The text stays as far as it was made.
    }
    return text;
}

QString TJorvDBGridDX::CurrencyCellText(int Column, const Variant &Value, const QString &Text)
{
    // Only a number the cell really holds takes the editor's decimals; a text stored
    // in a currency column shows as it is.
    const System::TVarType type = Value.Type();
    if (type < System::varShortInt || type > System::varCurrency)
        return Text;
    const TJorvCellProperties *properties = CellProperties(Column);
    // Asks for the editor of a data cell, not of the filter row. Negative DecimalPlaces leaves the
    // dataset's own text.
    if (properties->Kind != ekCurrency || properties->DecimalPlaces < 0)
        return Text;
    // 18 is the precision in digits; with DecimalPlaces 2, a value of 3.5 is written with 3.50 in
    // the user's currency format.
    return System::FloatToStrF(Value.AsDouble(), System::ffCurrency, 18, properties->DecimalPlaces,
                               System::TFormatSettings::User());
}

// Unlike CellDisplayText, this neither cuts the text nor catches exceptions, and a NULL gives an
// empty string unless the owner supplies a text.
QString TJorvDBGridDX::BlobCellText(TField *Field)
{
    if (!Field || !IsBlobFieldType(Field->DataType()))
        return {};
    const Variant value = CellValue(Field);
    QString text;
    if (OwnerShowsBlobAsText(Field, value, &text))
        return text;
    return value.IsNull() ? QString() : QString(BlobCellLabel);
}

// Answers for painting, so it follows the highlight option; CellIsSuspiciousUnconditionally asks
// the same question without it. A failed check counts as not suspicious.
bool TJorvDBGridDX::CellIsSuspicious(int Column)
{
    if (!FHighlightSuspiciousValues)
        return false;
    SQLite3::TDLSQLDataSet *dataSet = SQLDataSetOfField(FColumns[size_t(Column)].Field);
    try {
        return dataSet && dataSet->IsSuspiciousValue(FColumns[size_t(Column)].Field);
    } catch (const std::exception &) {
        return false;
    }
}

bool TJorvDBGridDX::HoldsBinaryValue(TField *Field)
{
    SQLite3::TDLSQLDataSet *dataSet = SQLDataSetOfField(Field);
    if (!dataSet)
        return false;
    try {
        QByteArray bytes;
        // Only the answer matters; the bytes are thrown away.
        return dataSet->SuspiciousValueAsBytes(Field, bytes);
    } catch (const std::exception &) {
        return false;
    }
}

bool TJorvDBGridDX::CellHoldsLink(TField *Field)
{
    if (!SQLDataSetOfField(Field))
        return false;
    try {
        // Tests the stored value, not the display text, so a cut or formatted text cannot hide a
        // link.
        return TextHoldsLink(CellValue(Field).AsString());
    } catch (const std::exception &) {
        return false;
    }
}

// True only if there is an active record and GetHasData answers false. Without a record the result
// is false, which makes CellProperties choose the BLOB label.
bool TJorvDBGridDX::NoDataForField(TField *Field)
{
    Data::TDLRecData *record = Data::GetActiveRecData(Field->DataSet());
    return record && !record->GetHasData(Field);
}

// Picks the picture editor from the first bytes of the value, not from the field type. The size
// limit is checked against the whole value: for 500 bytes, size is 500 and the sample 128.
TJorvCellProperties *TJorvDBGridDX::PictureProperties(TField *Field, const Variant &Value)
{
    QByteArray sample;
    qint64 size = 0;
    if (Value.IsArray()) {
        const QByteArray bytes = Value.AsBytes();
        size = bytes.size();
        sample = bytes.left(PictureSampleSize);
    } else {
        // A value held as text becomes one byte per character, so size counts characters here.
        const QByteArray bytes = Value.AsString().toLatin1();
        size = bytes.size();
        sample = bytes.left(PictureSampleSize);
    }
    if (!FShowImages || size > SQLite3::MaxBlobSize())
        return EditorProperties(ekBlobLabel);
    System::TMemoryStream stream;
    stream.Write(sample.constData(), sample.size());
    // Writing left the position at the end; the format check gets the stream at its first byte.
    stream.Seek(0, System::soBeginning);
    switch (UI::ImageTools()->GetImageFormat(stream)) {
    case UI::ifJPG: return EditorProperties(ekJPEGImage);
    case UI::ifPNG: return EditorProperties(ekPNGImage);
    case UI::ifGIF: return EditorProperties(ekGIFImage);
    case UI::ifTIFF: return EditorProperties(ekTIFFImage);
    case UI::ifBMP: return EditorProperties(ekBMPImage);
    case UI::ifICO: return EditorProperties(ekICOImage);
    default: return EditorProperties(ekBlobLabel);
    }
}

// Chooses the editor by the first rule that fits, so the order of the tests matters: combo box,
// Boolean, BLOB types, filter row, binary content, NULL, then field type and link. The result
// belongs to the grid or the column and must not be freed by the caller.
TJorvCellProperties *TJorvDBGridDX::CellProperties(int Column, bool FilterRow, bool NewItemRow)
{
    TJorvGridColumn &column = FColumns[size_t(Column)];
    TJorvCellProperties *own = column.Properties ? column.Properties : EditorProperties(ekText);
    TField *field = column.Field;
    if (!field)
        return own;
    // A column that brings its own choices keeps them in every data cell.
    if (own->Kind == ekComboBox)
        return FilterRow ? EditorProperties(ekFilterEdit) : own;
    TJorvCellProperties *chosen = own;
    try {
        const TFieldType type = field->DataType();
        if (type == System::ftBoolean) {
            if (FilterRow || NewItemRow)
                return own;
            // Independent of the highlight option: a suspicious value in a Boolean column is shown
            // as text, not as a check box.
            if (CellIsSuspiciousUnconditionally(field))
                return EditorProperties(ekBlobText);
            return field->Required() ? own : EditorProperties(ekNullableCheck);
        }
        if (IsBlobFieldType(type)) {
            if (FilterRow)
                return EditorProperties(ekFilterLabel);
            const Variant value = CellValue(field);
            if (value.IsNull() || value.Type() == System::varEmpty) {
                // A NULL that the record really holds shows the NULL label; a value that
                // exists but was not loaded, the BLOB label.
                const bool inHouse = qobject_cast<Data::TDLDataSet *>(field->DataSet()) != nullptr;
                // The test of inHouse comes first, so NoDataForField is asked only for datasets of
                // the TDLDataSet family.
                chosen = !inHouse || NoDataForField(field) ? EditorProperties(ekNullLabel)
                                                           : EditorProperties(ekBlobLabel);
            } else if (OwnerShowsBlobAsText(field, value, nullptr)) {
                chosen = EditorProperties(ekBlobText);
            } else {
                chosen = PictureProperties(field, value);
            }
            AdjustCellProperties(column, chosen);
            return chosen;
        }
        if (FilterRow)
            return EditorProperties(ekFilterEdit);
        // Comes before the NULL and type tests so that binary content in a number or text column
        // gets the label instead of an editor for that type.
        if (!NewItemRow && HoldsBinaryValue(field))
            return EditorProperties(ekBlobLabel);
        // Number and currency types are settled before the link test, so links are looked for only
        // in the remaining types.
        if (const Variant value = CellValue(field); value.IsNull() || value.Type() == System::varEmpty)
            chosen = EditorProperties(ekNullLabel);
        else if (type == System::ftFloat || type == System::ftLargeint)
            chosen = EditorProperties(ColumnHasButton(column) ? ekNumBtnEdit : ekNumEdit);
        else if (type == System::ftCurrency)
            chosen = EditorProperties(ekCurrency);
        else if (FShowHyperlinks && CellHoldsLink(field))
            chosen = EditorProperties(ekLink);
        else
            chosen = EditorProperties(ekText);
        AdjustCellProperties(column, chosen);
    } catch (const std::exception &) {
        // Also drops a choice already made, for instance when AdjustCellProperties throws.
        return own;
    }
    return chosen;
}

// Serves the choice of editor for Boolean cells, which must not change when the user switches
// highlighting off.
bool TJorvDBGridDX::CellIsSuspiciousUnconditionally(TField *Field)
{
    SQLite3::TDLSQLDataSet *dataSet = SQLDataSetOfField(Field);
    try {
        return dataSet && dataSet->IsSuspiciousValue(Field);
    } catch (const std::exception &) {
        return false;
    }
}

THighlightRanges TJorvDBGridDX::CellHighlightRanges(const QString &Text) const
{
    // The ranges are offsets into Text, so they fit only the very string that was passed in.
    return HighlightRanges(Text, FHighlightText, FHighlightMatchCase, FHighlightWholeWords,
                           FHighlightRegex);
}

QColor TJorvDBGridDX::HighlightColor() const
{
    // The constant is read as alpha, red, green, blue: 0xFFFFFF80 is opaque with blue 128.
    return QColor::fromRgba(DefaultHighlightColor);
}

void TJorvDBGridDX::SuspiciousColors(QColor &Text, QColor &Background) const
{
    // Skin colours win when a skin supplies them; otherwise the palette's inactive group is used.
    // Both output colours are set either way.
    if (const std::optional<UI::TSkinPainterColors> colors = UI::SkinPainterColors()->GetColors()) {
        Text = ColorOf(colors->InactiveTextColor);
        Background = ColorOf(colors->InactiveColor);
        return;
    }
    const QPalette palette = QApplication::palette(this);
    Text = palette.color(QPalette::Inactive, QPalette::PlaceholderText);
    Background = palette.color(QPalette::Inactive, QPalette::Button);
}

} // namespace Jorv::Controls
