#pragma once

class Form3;

namespace help {

// Command1, "E-Mail Author": the contact line.
void showContactLine(Form3 &form);
// Command2, "Help": the line of instructions.
void showInstructions(Form3 &form);
// Command4, "About Zarvolt": the about text, in the text editor.
void openAboutText();

} // namespace help
