"""A peer a user might pick instead: the title window, its three texts and their fonts, as a
PyQt6 program (Debian's python3-pyqt6)."""

import sys

from PyQt6.QtGui import QColor, QFont, QPalette
from PyQt6.QtCore import Qt, QRect
from PyQt6.QtWidgets import QApplication, QLabel, QWidget

NOTICE = sys.argv[1] if len(sys.argv) > 1 else "Made by the Zarvolt makers"


def text(window, words, place, points, filled):
    label = QLabel(words, window)
    label.setGeometry(QRect(*place))
    font = QFont("MS Sans Serif")
    font.setPointSizeF(points)
    font.setBold(True)
    label.setFont(font)
    palette = label.palette()
    palette.setColor(QPalette.ColorRole.Window, QColor(0, 128, 0) if filled else QColor(0, 0, 0))
    if not filled:
        palette.setColor(QPalette.ColorRole.WindowText, QColor(0, 128, 0))
    label.setPalette(palette)
    label.setAutoFillBackground(True)
    return label


app = QApplication(sys.argv[:1])
QFont.insertSubstitutions("MS Sans Serif", ["Microsoft Sans Serif", "Liberation Sans", "Arimo",
                                            "Nimbus Sans", "DejaVu Sans"])
window = QWidget()
window.setWindowTitle("Zarvolt")
window.setGeometry(76, 115, 491, 268)
palette = window.palette()
palette.setColor(QPalette.ColorRole.Window, QColor(0, 0, 0))
window.setPalette(palette)
window.setAutoFillBackground(True)
text(window, "Zarvolt", (88, 72, 257, 37), 24, True).setAlignment(
    Qt.AlignmentFlag.AlignHCenter | Qt.AlignmentFlag.AlignTop)
text(window, "Version 2", (192, 120, 113, 17), 12, False)
text(window, NOTICE, (232, 160, 146, 13), 8.25, True)
window.show()
sys.exit(app.exec())
