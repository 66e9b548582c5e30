#pragma once

#include "System/Platform/JSON.h"

#include <QString>

class QObject;

namespace Jorv::System {

// The envelope {"Type": class name, "Value": content} of the object; {} for null.
// Raises for a property of a kind that has no JSON form.
TJSONValue ObjectToJSONObject(const QObject *object);
QString ObjectToJSON(const QObject *object);

// Strict reading: the first thing that does not fit raises. A null envelope, and the
// empty envelope written for a null object, leave the object as it is.
void LoadObjectFromJSONObject(const TJSONValue *envelope, QObject *object);
// Empty text and text that is not JSON leave the object as it is; JSON that is not an
// object raises EInvalidCast.
void LoadObjectFromJSON(const QString &text, QObject *object);

// Tolerant reading: reads whatever fits and answers whether everything did. Empty text
// answers true; text that is not a JSON object answers false.
bool TryLoadObjectFromJSON(const QString &text, QObject *object);

} // namespace Jorv::System
