#pragma once

#include "System/Rtti.h"

#include <QMetaType>
#include <QString>

namespace Jorv::Data {

// The text of a property whose value is an SQL identifier. It is a string in every
// way, but a type of its own for reflection: the property comparer treats two values
// as one identifier when they differ only in quoting, and editors show it as text
// through its conversions to and from QString.
class TIdentString : public QString
{
public:
    using QString::QString;
    TIdentString() = default;
    TIdentString(const QString &text)
        : QString(text)
    {}
    TIdentString(QString &&text)
        : QString(std::move(text))
    {}
};

// Whether two identifier texts name the same identifier: identical texts, or texts
// that become identical once schema and name are dequoted and quoted again in the
// configured style. Letter case counts; a schema-qualified name differs from the bare
// one.
bool SameIdentString(const QString &a, const QString &b);

// Compares TIdentString properties by SameIdentString.
class TIdentifierPropertyComparer : public System::TPropertyComparer
{
public:
    QMetaType GetTypeInfo() const override;
    bool SameProperty(const QObject *source, const QObject *target,
                      const QString &propertyName) const override;
};

// Registers TIdentString's conversions to and from QString and its comparer, once.
// Schema items call it when they are created, so it has run before any of them is
// copied or compared.
void RegisterIdentifierType();

} // namespace Jorv::Data

Q_DECLARE_METATYPE(Jorv::Data::TIdentString)
