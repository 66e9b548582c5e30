#pragma once

#include "System/Platform/Interface.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Jorv::Data {

// A small result table held in memory, every value as text. Columns are added first,
// then rows; row and column numbers start at 0.
class IRecordSet : public virtual System::IInterface
{
public:
    // The live lists, not copies.
    virtual const QStringList &Names() const = 0;
    virtual const QList<QStringList> &Recs() const = 0;
    virtual int RecordCount() const = 0;

    virtual void Clear() = 0;
    // EAssertionFailed once the set has a row.
    virtual void AddField(const QString &Name) = 0;
    // A row of empty strings, one per column.
    virtual void Append() = 0;
    // The first column of that name, compared without regard to case by the user's
    // locale; EAssertionFailed for a name the set does not have.
    virtual QString GetValueByName(int RecNo, const QString &FieldName) const = 0;
    virtual void SetValueByName(int RecNo, const QString &FieldName, const QString &Value) = 0;
    // EAssertionFailed for a row or column number out of range.
    virtual QString GetValue(int RecNo, int FieldNo) const = 0;
    virtual void SetValue(int RecNo, int FieldNo, const QString &Value) = 0;
};

class TRecordSet : public IRecordSet
{
public:
    const QStringList &Names() const override { return FNames; }
    const QList<QStringList> &Recs() const override { return FRecs; }
    int RecordCount() const override { return int(FRecs.size()); }

    void Clear() override;
    void AddField(const QString &Name) override;
    void Append() override;
    QString GetValueByName(int RecNo, const QString &FieldName) const override;
    void SetValueByName(int RecNo, const QString &FieldName, const QString &Value) override;
    QString GetValue(int RecNo, int FieldNo) const override;
    void SetValue(int RecNo, int FieldNo, const QString &Value) override;

private:
    int FieldIndex(const QString &FieldName) const;
    void CheckCell(int RecNo, int FieldNo) const;

    QStringList FNames;
    QList<QStringList> FRecs; // Each row holds exactly one string per name.
};

// An empty record set.
std::shared_ptr<IRecordSet> NewRecordSet();

} // namespace Jorv::Data
