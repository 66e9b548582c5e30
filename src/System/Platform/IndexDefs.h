#pragma once

#include <QFlags>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::System {

enum TIndexOption : quint8 {
    ixPrimary = 0x1,
    ixUnique = 0x2,
    ixCaseInsensitive = 0x4,
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

// One index of a dataset's table: its name and its fields, a text of field names
// separated by ";" in key order. CaseInsFields and DescFields name those of the fields
// that compare without case or sort descending, in the same form.
class TIndexDef
{
public:
    TIndexDef(const QString &name, const QString &fields, TIndexOptions options);

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    const QString &Fields() const { return m_fields; }
    void SetFields(const QString &fields) { m_fields = fields; }
    TIndexOptions Options() const { return m_options; }
    void SetOptions(TIndexOptions options) { m_options = options; }
    const QString &CaseInsFields() const { return m_caseInsFields; }
    void SetCaseInsFields(const QString &fields) { m_caseInsFields = fields; }
    const QString &DescFields() const { return m_descFields; }
    void SetDescFields(const QString &fields) { m_descFields = fields; }

private:
    QString m_name;
    QString m_fields;
    TIndexOptions m_options;
    QString m_caseInsFields;
    QString m_descFields;
};

// The index definitions of a dataset, in the order they were added.
class TIndexDefs
{
public:
    TIndexDefs();
    ~TIndexDefs();
    TIndexDefs(const TIndexDefs &) = delete;
    TIndexDefs &operator=(const TIndexDefs &) = delete;

    int Count() const { return int(m_items.size()); }
    // EListError outside 0 to Count - 1.
    TIndexDef *Items(int index) const;
    TIndexDef *operator[](int index) const { return Items(index); }

    TIndexDef *Add(const QString &name, const QString &fields, TIndexOptions options);
    void Clear();
    // -1 when no index has the name; compared without regard to case.
    int IndexOf(const QString &name) const;
    // EDatabaseError when no index has the name.
    TIndexDef *Find(const QString &name) const;

    // The first index over exactly these fields, else the first whose leading fields
    // they are; field lists compared without regard to case. With caseInsensitive only
    // indexes with ixCaseInsensitive count. Null when none fits.
    TIndexDef *GetIndexForFields(const QString &fields, bool caseInsensitive) const;
    // The same, raising EDatabaseError when none fits.
    TIndexDef *FindIndexForFields(const QString &fields) const;

private:
    std::vector<std::unique_ptr<TIndexDef>> m_items;
};

} // namespace Jorv::System
