// The one Chinese sentence the user sees for any connection error: the viewer's status
// overlay and the login dialog both show it.
#pragma once

#include <QString>

#include "app/net/viewer_error.h"

namespace connection {

QString connectionError(const ViewerError& error);

}  // namespace connection
