#include "System/Exceptions.h"

namespace Jorv::System {

// The program's own exception base. Besides its message it carries named string
// parameters, so that code which catches it can read back details such as an error
// code without parsing the message:
//
//     ECustomException error(QStringLiteral("Cannot open the database"));
//     error.SetParam(QStringLiteral("ErrorCode"), QString::number(26));
//     error.SetIsFatal(true);
//     throw error;
//     ...
//     catch (const ECustomException &e) { e.GetParam(QStringLiteral("errorcode")); }
//
// Parameters never change the message. Names keep the order in which they were first
// set and are matched without regard to the case of A to Z, as parameter names are
// identifiers.

namespace {

char16_t foldAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

bool sameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAsciiLetter(a[i].unicode()) != foldAsciiLetter(b[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

ECustomException::ECustomException(const QString &message)
    : Exception(message)
{}

void ECustomException::SetParam(const QString &name, const QString &value)
{
    const qsizetype index = indexOfName(name);
    if (index >= 0) {
        m_values[index] = value;
        return;
    }
    m_names.append(name);
    m_values.append(value);
}

QString ECustomException::GetParam(const QString &name) const
{
    const qsizetype index = indexOfName(name);
    return index >= 0 ? m_values[index] : QString();
}

void ECustomException::AddDataFields(QStringList &dataFields) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        dataFields.append(m_names[i] + u'=' + m_values[i]);
}

qsizetype ECustomException::indexOfName(const QString &name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (sameName(m_names[i], name))
            return i;
    }
    return -1;
}

} // namespace Jorv::System
