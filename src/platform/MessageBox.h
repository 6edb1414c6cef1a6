#pragma once
// The operator's message boxes. Every box goes through here so that tests can
// capture them instead of blocking on a modal dialog.

#include <QString>
#include <functional>

class QWidget;

namespace msg {

enum class Kind { Warning, Plain, Error };

// Modal warning box with one OK button.
void warning(QWidget* parent, const QString& text);
// Plain box: no icon, one OK button, captioned with the application title.
void plain(QWidget* parent, const QString& text);
// The error box of an event that ended with an error: stop icon, the error's text.
void error(QWidget* parent, const QString& text);

// Tests install a sink that receives every box instead of showing it.
using Sink = std::function<void(Kind, const QString&)>;
void setSink(Sink sink);
Sink currentSink();

} // namespace msg
