#pragma once

class QString;
class QWidget;

// What assistive tools such as screen readers are told of the windows and their controls.
namespace accessible {

// Makes the windows known by their kind and the labels by their text, and lets a tool press
// the ball. Idempotent; each window calls it as it is made.
void install();

// Sets the widget's description and says so even when it is unchanged, so that a screen
// reader speaks it again for the same answer.
void describe(QWidget *widget, const QString &text);

} // namespace accessible
