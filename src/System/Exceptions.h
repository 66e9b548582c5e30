/*
 * An exception that carries named text values in two parallel lists, next to a flag for fatal
 * errors that starts out false.
 */
#pragma once

#include "System/Platform/Exception.h"

#include <QStringList>

namespace Jorv::System {

class ECustomException : public Exception
{
public:
    explicit ECustomException(const QString &message);

    // Both lists are returned by reference into the exception, so copy them if they must outlive
    // it.
    const QStringList &Names() const { return m_names; }
    const QStringList &Values() const { return m_values; }

    bool IsFatal() const { return m_isFatal; }
    void SetIsFatal(bool fatal) { m_isFatal = fatal; }

    void SetParam(const QString &name, const QString &value);
    QString GetParam(const QString &name) const;
    void AddDataFields(QStringList &dataFields) const;

private:
    qsizetype indexOfName(const QString &name) const;

    QStringList m_names;
    QStringList m_values; // m_values[i] belongs to m_names[i]
    bool m_isFatal = false;
};

} // namespace Jorv::System
