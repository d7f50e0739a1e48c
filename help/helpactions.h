#pragma once

class Form3;
class QString;

namespace help {

// The texts the help window's text area shows, one at a time.
QString contactLine();
QString instructions();

// Command1, "E-Mail Author": the contact line.
void showContactLine(Form3 &form);
// Command2, "Help": the line of instructions.
void showInstructions(Form3 &form);
// Command4, "About Zarvolt": the about text, in the text editor.
void openAboutText();

} // namespace help
