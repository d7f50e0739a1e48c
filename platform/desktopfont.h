#pragma once

class QFont;

namespace platform {

// Whether the system draws the font in the face the font names. Windows names a face of its
// own for menus and dialogs (Segoe UI, or Tahoma under Wine); where that face is missing, as
// under Debian's Wine 8, which loads none of Wine's own fonts, the system draws whichever
// face it finds first, serif or not. Fontconfig's names ("Sans Serif") stand for a face of their kind on purpose.
bool drawsAsNamed(const QFont &font);

} // namespace platform
