/*
 * Puts either of two texts into the same label, so each replaces the other, and opens the about
 * text in a separate process.
 */
#include "helpactions.h"

#include "forms/form3.h"
#include "forms/label.h"
#include "platform/process.h"
#include "settings.h"

namespace help {

QString contactLine()
{
    return QStringLiteral("Send mail to ") + QString::fromUtf8(settings::authorEmail);
}

QString instructions()
{
    return QStringLiteral(
        "All you have to do is speak and at the same time to let the Zarvolt know you are "
        "speaking you must click the Zarvolt with your mouse.");
}

void showContactLine(Form3 &form)
{
    form.Label1->setText(contactLine());
}

void showInstructions(Form3 &form)
{
    form.Label1->setText(instructions());
}

void openAboutText()
{
    // The file is an absolute Windows path, so on Linux WinExec maps it to a host path and can
    // give it to xdg-open when no notepad is found.
    platform::WinExec(R"(notepad c:\windows\zarvolt.txt)", platform::SW_SHOWMAXIMIZED);
}

} // namespace help
