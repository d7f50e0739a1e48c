#pragma once

class QString;
class QWidget;

// What assistive tools such as screen readers are told of the windows and their controls.
namespace accessible {

// Makes the windows known by their kind and the labels by their text, and lets a tool press
// the ball. Idempotent; each window calls it as it is made.
void install();

// Has a screen reader read out the text at once, as a notification of the window. For what a
// window says as it comes up, its description serves better.
void announce(QWidget *window, const QString &text);

} // namespace accessible
