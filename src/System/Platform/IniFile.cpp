#include "System/Platform/IniFile.h"

#include "System/Platform/TextRoutines.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <limits>

namespace Jorv::System {

// A stand-in for the Windows private-profile functions (GetPrivateProfileString and
// friends), because the INI files this program reads are written by hand for those
// rules, and QSettings reads them differently: it treats backslashes as escapes,
// commas as list separators, quotes as syntax and keys case-sensitively.
//
// The rules kept here:
// - section and key names are compared without case, blanks around them ignored;
// - the first section of a name and, in it, the first entry of a key count;
// - a value is the text after the first "=", blanks around it removed, and one pair
//   of matching single or double quotes around it removed; nothing else in it is
//   special (no escapes, no inline comments);
// - lines starting with ";" are comments;
// - the text is UTF-8 unless a byte-order mark says otherwise.
//
// Integers follow the Windows INI convention of the platform's INI classes: a value
// that is not a whole number gives the default, and Booleans are integers where any
// value but 0 is true.
//
// Writing follows WritePrivateProfileString: the first entry of the key in the first
// section of that name gets the new value; a missing key is added after the last entry
// of that section, a missing section at the end of the file. Every other line is kept
// as it was. The file is replaced in one step, so a reader never sees half of it.
//
//     TIniFile ini(QStringLiteral("/opt/stelvane/stelvane.ini"));
//     bool portable = ini.ReadInteger(QStringLiteral("Settings"),
//                                     QStringLiteral("Portable"), 0) != 0;

namespace {

QString DecodeText(const QByteArray &bytes)
{
    // The decoder drops the byte-order mark it found the encoding by.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

QList<QStringView> SplitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Unquoted(QStringView value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2).toString();
    }
    return value.toString();
}

// Decimal with an optional sign, or hexadecimal after "0x"; anything else, or a value
// beyond 32 bits, is not a number.
std::optional<int> ParseIniInteger(const QString &text)
{
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        // Hexadecimal gives the 32-bit pattern, so 0xFFFFFFFF is -1.
        quint64 value = 0;
        for (qsizetype i = 2; i < text.size(); ++i) {
            const int digit = HexDigitOf(text[i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + quint64(digit);
            if (value > std::numeric_limits<quint32>::max())
                return std::nullopt;
        }
        return int(quint32(value));
    }

    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

QString SectionName(QStringView line)
{
    const qsizetype close = line.indexOf(u']');
    return close < 0 ? QString() : line.mid(1, close - 1).trimmed().toString();
}

bool IsSectionLine(QStringView line)
{
    return line.startsWith(u'[') && line.indexOf(u']') >= 0;
}

bool IsEntryOf(QStringView line, const QString &key)
{
    if (line.isEmpty() || line.front() == u';')
        return false;
    const qsizetype equals = line.indexOf(u'=');
    return equals >= 0 && SameName(line.left(equals).trimmed(), key);
}

// The lines with the entry set, following the rules in the class comment.
QStringList WithEntry(QStringList lines, const QString &section, const QString &key,
                      const QString &value)
{
    const QString entry = key + u'=' + value;
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size() && header < 0; ++i) {
        const QString trimmed = lines[i].trimmed();
        if (IsSectionLine(trimmed) && SameName(SectionName(trimmed), section))
            header = i;
    }
    if (header < 0) {
        lines.append(u'[' + section + u']');
        lines.append(entry);
        return lines;
    }
    qsizetype lastContent = header;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (IsSectionLine(trimmed))
            break;
        if (IsEntryOf(trimmed, key)) {
            lines[i] = entry;
            return lines;
        }
        if (!trimmed.isEmpty())
            lastContent = i;
    }
    lines.insert(lastContent + 1, entry);
    return lines;
}

} // namespace

TIniFile::TIniFile(const QString &fileName)
    : m_fileName(fileName)
{}

std::optional<QString> TIniFile::FindValue(const QString &section, const QString &key) const
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = DecodeText(file.readAll());

    enum class Where { BeforeSection, InSection, PastSection } where = Where::BeforeSection;
    for (QStringView line : SplitLines(text)) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            if (close < 0)
                continue;
            if (where == Where::InSection)
                where = Where::PastSection;
            else if (where == Where::BeforeSection
                     && SameName(line.mid(1, close - 1).trimmed(), section))
                where = Where::InSection;
            continue;
        }
        if (where != Where::InSection)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || !SameName(line.left(equals).trimmed(), key))
            continue;
        return Unquoted(line.mid(equals + 1).trimmed());
    }
    return std::nullopt;
}

QString TIniFile::ReadString(const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    return FindValue(section, key).value_or(defaultValue);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> value = FindValue(section, key);
    if (!value)
        return defaultValue;
    return ParseIniInteger(*value).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString &section, const QString &key,
                           const QString &value) const
{
    QByteArray bytes;
    QFile existing(m_fileName);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        bytes = existing.readAll();
    }
    const QString text = DecodeText(bytes);
    QStringList lines;
    for (QStringView line : SplitLines(text))
        lines.append(line.toString());
    lines = WithEntry(lines, section, key, value);

    // The file keeps the line ends it had; a new one gets those of the platform.
    const QString lineEnd = text.contains(u"\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((lines.join(lineEnd) + lineEnd).toUtf8());
    return file.commit();
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value) const
{
    return WriteString(section, key, QString::number(value));
}

} // namespace Jorv::System
