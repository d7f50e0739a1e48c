/*
 * Judges a path by its spelling alone: "C:\a" passes, while "C:a" and "\\host\a" do not.
 */
#include "winpath.h"

namespace platform {

bool isAbsoluteWindowsPath(const QString &text)
{
    const auto isDriveLetter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    return text.size() >= 3 && isDriveLetter(text[0]) && text[1] == u':' &&
           (text[2] == u'\\' || text[2] == u'/');
}

} // namespace platform
