#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace Jorv::System {

class TJSONValue;
using TJSONPair = std::pair<QString, TJSONValue>;

// A JSON value: null, a Boolean, a number, a string, an array or an object whose
// pairs keep their order (duplicate names included).
class TJSONValue
{
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    TJSONValue() = default; // null
    static TJSONValue Boolean(bool value);
    static TJSONValue Number(qint64 value);
    static TJSONValue Number(quint64 value);
    // A value that is not finite has no JSON form and becomes null.
    static TJSONValue Number(double value);
    // A number exactly as a JSON text writes it; the caller vouches for its syntax.
    static TJSONValue NumberText(const QString &digits);
    static TJSONValue String(const QString &value);
    static TJSONValue Array();
    static TJSONValue Object();

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsBoolean() const { return m_kind == Kind::Boolean; }
    bool IsNumber() const { return m_kind == Kind::Number; }
    bool IsString() const { return m_kind == Kind::String; }
    bool IsArray() const { return m_kind == Kind::Array; }
    bool IsObject() const { return m_kind == Kind::Object; }

    bool AsBoolean() const { return m_boolean; }
    // A string's content, a number's digits as written, "true" or "false"; empty for
    // null, arrays and objects.
    QString Text() const;

    // Elements of an array, pairs of an object.
    qsizetype Count() const;
    const TJSONValue &At(qsizetype index) const { return m_elements.at(index); }
    void Append(TJSONValue element);

    const std::vector<TJSONPair> &Pairs() const { return m_pairs; }
    void AddPair(const QString &name, TJSONValue value);
    // The value of the first pair with exactly this name; null when there is none.
    const TJSONValue *Find(const QString &name) const;

    // Compact text in plain ASCII: no blanks between tokens, every character outside
    // printable ASCII escaped.
    QString ToJSON() const;
    // Readable text: one member or element per line (LF), IndentWidth spaces per level
    // from Level on, characters outside ASCII written as they are (for UTF-8 output);
    // only quotes, backslashes and control characters are escaped. Empty objects and
    // arrays stay on one line.
    QString ToIndentedJSON(int IndentWidth, int Level = 0) const;

    // The value of a whole JSON text; nothing when the text is not JSON.
    static std::optional<TJSONValue> Parse(QByteArrayView utf8, QString *error = nullptr);
    static std::optional<TJSONValue> Parse(const QString &text, QString *error = nullptr);

private:
    Kind m_kind = Kind::Null;
    bool m_boolean = false;
    QString m_text; // a string's content or a number's digits
    std::vector<TJSONValue> m_elements;
    std::vector<TJSONPair> m_pairs;
};

} // namespace Jorv::System
