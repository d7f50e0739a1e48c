/*
 * Splits a command line in one pass: the program name first, then the arguments by rules of their
 * own. Backslashes are counted and held back until the next character shows whether they precede a
 * quote.
 */
#include "process.h"

namespace platform {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

QStringList splitCommandLine(const QString &commandLine)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype size = commandLine.size();
    while (i < size && isBlank(commandLine[i]))
        ++i;
    if (i == size)
        return words;

    // The program name takes quotes but no backslash escapes: a quoted name ends at the next
    // quote, an unquoted one at the next blank.
    QString program;
    if (commandLine[i] == u'"') {
        ++i;
        while (i < size && commandLine[i] != u'"')
            program += commandLine[i++];
        if (i < size)
            ++i;
    } else {
        while (i < size && !isBlank(commandLine[i]))
            program += commandLine[i++];
    }
    words.append(program);

    QString word;
    // Kept apart from word being non-empty, so that a bare pair of quotes still yields an empty
    // argument.
    bool inWord = false;
    bool quoted = false;
    qsizetype backslashes = 0;
    for (; i < size; ++i) {
        const QChar c = commandLine[i];
        if (c == u'\\') {
            ++backslashes;
            inWord = true;
            continue;
        }
        if (c == u'"') {
            // Each pair before a quote gives one backslash, and an odd one left over makes the
            // quote literal. Three give one backslash and a quote character; two give one
            // backslash and switch quoting.
            word += QString(backslashes / 2, u'\\');
            if (backslashes % 2 == 1)
                word += u'"';
            else
                quoted = !quoted;
            backslashes = 0;
            inWord = true;
            continue;
        }
        // Before any other character backslashes are literal, so c:\windows comes through
        // unchanged.
        word += QString(backslashes, u'\\');
        backslashes = 0;
        if (isBlank(c) && !quoted) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // Backslashes ending the line are still held back here, and are literal too.
    word += QString(backslashes, u'\\');
    if (inWord)
        words.append(word);
    return words;
}

} // namespace platform
