// Password fields of the sharing screens: text hidden behind "•", no completion, no
// prediction or input learning, and a wipe that overwrites the field's text buffer before
// it is emptied.
#pragma once

class QLineEdit;

namespace sharing {

// Sets the echo mode, input-method hints and password character of `field`.
void makePasswordField(QLineEdit& field);

// Overwrites the characters the field holds (the buffer it shares with any copy of its
// text) with zeros, then empties the field and its undo history.
void wipePasswordField(QLineEdit& field);

}  // namespace sharing
