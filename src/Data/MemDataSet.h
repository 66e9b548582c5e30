#pragma once

#include "Data/DataSet.h"

#include <QChar>

class QIODevice;

namespace Jorv::System {
class TEncoding;
}

namespace Jorv::Data {

// A dataset whose rows live only in memory: pasted rows, scratch tables of the dialogs,
// and the base of the object datasets.
class TDLMemDataSet : public TDLDataSet
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TDLMemDataSet(QObject *AOwner = nullptr);
    ~TDLMemDataSet() override;

    // One field definition per field, in field order; the caller then opens it.
    void CreateDataSet();
    // Replaces fields and rows by a delimited text with a header row, typed by what its
    // values allow; a descendant's invokable CreateTable() runs before it opens.
    void LoadFromDelimitedText(QIODevice &Stream, const System::TEncoding &Encoding, QChar Delimiter,
                               QChar DecimalSeparator);

    bool Sortable() override { return true; }

protected:
    // Builds the definitions from the fields only when there are none yet.
    void InternalInitFieldDefs() override;
    std::unique_ptr<TDLDataSetData> CreateDataSetData() override;
};

} // namespace Jorv::Data
