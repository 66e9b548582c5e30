#pragma once

#include <QMargins>
#include <QObject>
#include <QString>

namespace Jorv::UI {

// The two parts of a control's hint: a name and a description, composed into the hint
// the way action tool tips are. Owned by the control, named "JorvHintParts".
class TJorvHintParts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString HintName READ HintName WRITE SetHintName)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)

public:
    Q_INVOKABLE explicit TJorvHintParts(QObject *owner = nullptr);

    QString HintName() const { return m_hintName; }
    void SetHintName(const QString &value) { m_hintName = value; }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { m_description = value; }

private:
    QString m_hintName;
    QString m_description;
};

// The caption without its hot-key ampersands; empty for a control without a caption.
// A published "Caption" counts first, then the text of buttons and labels and the title
// of group boxes.
QString GetControlCaption(const QObject *control);
// A published "Hint", else the tool tip.
QString GetControlHint(const QObject *control);
void SetControlHint(QObject *control, const QString &text);

void SetHintParts(QObject *control, const QString &name, const QString &description);
// Writes the composed hint when the control has hint parts; answers whether it has.
bool UpdateHintFromParts(QObject *control);

// The margins a control keeps to its neighbours when it is laid out; a negative margin
// raises a range error.
void SetAlignedMargins(QObject *control, int left, int top, int right, int bottom);
QMargins AlignedMargins(const QObject *control);

// "&&" stays one ampersand, a single "&" goes.
QString StripHotkey(const QString &caption);

} // namespace Jorv::UI
