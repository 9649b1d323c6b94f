// This machine's device ID: nine digits, the first not 0, drawn once from the system's
// secure random source and kept in "<local data>/.velmora/device-id" (the nine digits, no
// line end). Without a local data folder, or when the file cannot be made or read, each
// call gives a fresh ID that is not stored. A file of another length, or nine bytes that
// are not a device ID, is left as it is and a fresh ID is used.
//
// The file is created complete or not at all (a synced temporary file hard-linked to the
// name), so a crash never leaves a short file; of two programs starting together one
// stores its ID and the other uses its own for that run. Blocking; any thread.
#pragma once

#include <QString>

namespace home {

QString localDeviceId();

// A fresh random device ID (not stored).
QString randomDeviceId();

}  // namespace home
