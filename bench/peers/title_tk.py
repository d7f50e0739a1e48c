"""A peer a user might pick instead: the title window, its three texts and their fonts, as a
Tk program (Debian's python3-tk)."""

import sys
import tkinter
import tkinter.font

NOTICE = sys.argv[1] if len(sys.argv) > 1 else "Made by the Zarvolt makers"
STAND_INS = ["Microsoft Sans Serif", "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"]

root = tkinter.Tk()
root.title("Zarvolt")
# The client area of the title window, where it stands without a frame.
root.geometry("491x268+76+115")
root.configure(background="black")
families = set(tkinter.font.families(root))
family = next((f for f in STAND_INS if f in families), "TkDefaultFont")
green = "#008000"


def text(words, x, y, width, height, points, filled):
    # Tk sizes fonts in points as Qt does; negative sizes would be pixels.
    label = tkinter.Label(root, text=words, font=(family, round(points), "bold"),
                          background=green if filled else "black",
                          foreground="black" if filled else green, anchor="n", padx=0, pady=0,
                          borderwidth=0, highlightthickness=0)
    label.place(x=x, y=y, width=width, height=height)


text("Zarvolt", 88, 72, 257, 37, 24, True)
text("Version 2", 192, 120, 113, 17, 12, False)
text(NOTICE, 232, 160, 146, 13, 8.25, True)
root.mainloop()
