#pragma once

#include <QKeyEvent>

namespace keys {

// Enter, Return or Space with no modifier: the keys that press what has the focus.
inline bool isPress(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter ||
           event.key() == Qt::Key_Space;
}

} // namespace keys
