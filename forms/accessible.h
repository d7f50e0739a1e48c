#pragma once

class QString;
class QWidget;

// What assistive tools such as screen readers are told of the windows and their controls.
namespace accessible {

// Makes the windows known by their kind and the labels by their text, lets a tool press the
// ball, and tells a change of the active window once it has settled. Idempotent; each window
// calls it as it is made.
void install();

// Has a screen reader read out the text, as it stands, as news of the window: once the window
// in front has settled, and not at all where the window comes to the front with the text as
// its description, which is read with it.
void announce(QWidget *window, const QString &text);

} // namespace accessible
