// Standard input, output and error of a console tool. A program started with one of them
// closed would hand that descriptor number to the next file or socket it opens, and then
// write its output into that (a reply line into a TLS connection, say). Call
// open_standard_streams() first thing in main, before anything else is opened.
#pragma once

#include "net/io_result.h"

namespace standard_streams {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed (read-only for 0,
// write-only for 1 and 2); open ones are left alone. Fails when /dev/null cannot be
// opened, and then the caller must end without writing anything.
net::Status open_standard_streams();

}  // namespace standard_streams
